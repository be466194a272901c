#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/loader_type.h"

// Which version of a mod loader is already installed: the fast start falls back on it when the
// loader's version list cannot be read.
namespace fernwick::settings {

/// The loader version installed in `versions_dir` for `game_version`: among the folders named
/// "<game_version><infix><v>" that hold "<folder>.json" as a regular file, the one written
/// last (the first listed wins a tie) gives <v>, possibly empty. None when nothing matches or
/// the folder cannot be listed.
std::optional<std::string> installed_loader_version(const std::filesystem::path& versions_dir,
                                                    std::string_view game_version,
                                                    ModloaderType type);

/// The same lookup in the versions folder of the default game directory (takes the settings
/// lock briefly; call without holding it). Never fails.
std::optional<std::string> version_json_path(std::string_view game_version, ModloaderType type);

}  // namespace fernwick::settings
