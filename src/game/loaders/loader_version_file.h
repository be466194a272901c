#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "settings/loader_type.h"

// Every loader's version file lives where the launch looks for it: versions/<id>/<id>.json with
// the id made of the game version, the loader's infix and the loader version
// (1.20.1-forge-47.2.0, 1.21.1-fabric-0.16.9), whatever id the loader's own file carries.
namespace fernwick::game::loaders {

using settings::loader_version_id;
using settings::ModloaderType;

/// Writes `version_text` (a version file's JSON object) as versions/<id>/<id>.json under
/// `game_dir` with its "id" set to `id`, through a temporary file renamed into place, and gives
/// its path. Text that is not a JSON object, or an id that is no plain folder name, fails.
std::expected<std::filesystem::path, std::string> write_loader_version_file(
    const std::filesystem::path& game_dir, std::string_view id, std::string_view version_text);

}  // namespace fernwick::game::loaders
