#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "game/launch/class_path.h"
#include "game/launch/game_error.h"
#include "game/launch/launch_inputs.h"
#include "game/versions/version_file.h"

namespace fernwick::game::launch {

/// The version file a launch runs: `top_id`'s file under `versions_dir`, merged over its parent
/// (one level of `inheritsFrom`, else `clientVersion`) when it names one. Without a parent the
/// game version's own Java requirement is taken over. A file that is missing or unreadable ends
/// the launch with its text.
std::expected<versions::MinecraftVersionManifest, GameError> load_version_chain(
    const std::filesystem::path& versions_dir, const std::string& top_id,
    const std::string& game_version);

/// What the command line reads of the merged version file, its rules decided for this machine.
LaunchVersion launch_version_of(const versions::MinecraftVersionManifest& manifest);

/// The class-path view of the merged version file's libraries.
std::vector<ClassPathLibrary> class_path_libraries_of(
    const versions::MinecraftVersionManifest& manifest);

}  // namespace fernwick::game::launch
