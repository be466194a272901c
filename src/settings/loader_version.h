#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::settings {

/// The mod loaders whose versions are installed as "<game><infix><loader>" version folders.
enum class LoaderKind { Forge, NeoForge, Fabric, Quilt };

/// The kind an installation's `modloader_type` names ("Forge", "NeoForge", "Fabric", "Quilt");
/// none for any other text.
std::optional<LoaderKind> loader_kind_named(std::string_view type);

/// "-forge-", "-neoforge-", "-fabric-" or "-quilt-".
std::string_view loader_infix(LoaderKind kind);

/// The loader version installed in `versions_dir` for `game_version`: among the folders named
/// "<game_version>-<marker>-<v>" that hold "<folder>.json" as a regular file, the one written
/// last (the first listed wins a tie) gives <v>, possibly empty. None when nothing matches or
/// the folder cannot be listed.
std::optional<std::string> installed_loader_version(const std::filesystem::path& versions_dir,
                                                    std::string_view game_version, LoaderKind kind);

/// The same lookup in the versions folder of the default game directory (takes the settings
/// lock briefly; call without holding it). Never fails.
std::optional<std::string> version_json_path(std::string_view game_version, LoaderKind kind);

/// The name the game launch uses for the same lookup.
inline std::optional<std::string> find_installed_loader_version(LoaderKind kind,
                                                                std::string_view game_version) {
  return version_json_path(game_version, kind);
}

}  // namespace fernwick::settings
