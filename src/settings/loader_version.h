#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/loader_type.h"

// Which versions of a mod loader are already installed: the fast start and the loader lists fall
// back on them when the loader's version list cannot be read.
namespace fernwick::settings {

/// The loader version installed in `versions_dir` for `game_version`: among the folders named
/// "<game_version><infix><v>" that hold "<folder>.json" as a regular file and whose <v> is a
/// version (util/file/version_id.h: not "." or "..", no backslash), the one written last (the
/// first listed wins a tie) gives <v>, possibly empty. None when nothing matches or the folder
/// cannot be listed.
std::optional<std::string> installed_loader_version(const std::filesystem::path& versions_dir,
                                                    std::string_view game_version,
                                                    ModloaderType type);

/// Every loader version installed in `versions_dir` for `game_version`, as the lookup above
/// counts them, in listing order.
std::vector<std::string> installed_loader_versions(const std::filesystem::path& versions_dir,
                                                   std::string_view game_version,
                                                   ModloaderType type);

/// The same in the versions folder of the default game directory (takes the settings lock
/// briefly; call without holding it).
std::vector<std::string> installed_loader_versions(std::string_view game_version,
                                                   ModloaderType type);

/// The same lookup in the versions folder of the default game directory (takes the settings
/// lock briefly; call without holding it). Never fails.
std::optional<std::string> version_json_path(std::string_view game_version, ModloaderType type);

}  // namespace fernwick::settings
