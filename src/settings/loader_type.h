#pragma once

#include <array>
#include <string>
#include <string_view>

#include "serde/enum.h"

// The mod loaders an installation can run, as the installation record names them and as their
// version folders are named. What each loader does (its installer, its version list, its JVM
// flag) is the loader table's (game/loaders/loader_table.h).
namespace fernwick::settings {

enum class ModloaderType { kForge, kNeoForge, kFabric, kQuilt };

/// A loader type's name (the record's text, "Forge") and the infix of its version folders
/// ("-forge-": "1.20.1-forge-47.2.0").
struct LoaderIdentity {
  ModloaderType type;
  std::string_view name;
  std::string_view infix;
};

inline constexpr std::array<LoaderIdentity, 4> kLoaderIdentities{{
    {ModloaderType::kForge, "Forge", "-forge-"},
    {ModloaderType::kNeoForge, "NeoForge", "-neoforge-"},
    {ModloaderType::kFabric, "Fabric", "-fabric-"},
    {ModloaderType::kQuilt, "Quilt", "-quilt-"},
}};

/// "Forge", "NeoForge", "Fabric" or "Quilt".
std::string_view loader_name(ModloaderType type);

/// The one builder of a loader's version-folder id: the game version, the loader's infix and the
/// loader version ("1.20.1-forge-47.2.0"); with an empty loader version, the prefix every
/// version folder of that loader and game version starts with.
std::string loader_version_id(ModloaderType type, std::string_view game_version,
                              std::string_view loader_version);

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Enum<fernwick::settings::ModloaderType> {
  using E = fernwick::settings::ModloaderType;
  static constexpr auto variants = [] {
    std::array<Variant<E>, fernwick::settings::kLoaderIdentities.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto& loader = fernwick::settings::kLoaderIdentities[i];
      all[i] = variant(loader.type, loader.name);
    }
    return all;
  }();
};
