#pragma once

#include <string>
#include <string_view>

namespace fernwick::game::versions {

/// The built-in address of the game's version service.
inline constexpr std::string_view kMojangMetaBase = "https://piston-meta.mojang.com";

/// The addresses of the six sources of the version lists, built once per refresh.
struct VersionSources {
  std::string game_list;
  std::string forge_index;
  std::string forge_promotions;
  std::string fabric_games;
  std::string optifine;
  std::string neoforge_metadata;
};

/// The sources under the given bases (each without a trailing "/").
VersionSources version_sources(std::string_view mojang_meta_base,
                               std::string_view fernwick_service_base,
                               std::string_view forge_files_base, std::string_view fabric_meta_base,
                               std::string_view neoforge_maven_base);

/// The sources of the launcher: the built-in game and OptiFine services, and the Forge, Fabric and
/// NeoForge bases from the settings (takes the settings lock briefly).
VersionSources configured_version_sources();

}  // namespace fernwick::game::versions
