#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/launch/game_error.h"
#include "game/versions/loader_version_lists.h"
#include "game/versions/version_file.h"

namespace fernwick::game::launch {

/// What is laid over the version chain of a launch.
struct VersionOverlays {
  std::string game_version;
  /// OptiFine's own version file applies only to an installation without a mod loader.
  std::optional<versions::OptifineVersion> optifine;
  std::vector<std::string> component_uids;
  /// The installation's game folder, where its own component manifests lie.
  std::filesystem::path game_dir;
};

/// Merges OptiFine's version file (<game>-optifine-<type>_<patch>) and then every component's
/// manifest (versions::component_manifest_path), in order, into `manifest` as children. A missing
/// or unreadable OptiFine file ends the launch with its text; a component without a file is passed
/// over, one that cannot be read is logged and passed over.
std::expected<void, GameError> lay_version_overlays(versions::MinecraftVersionManifest& manifest,
                                                    const std::filesystem::path& launch_dir,
                                                    const VersionOverlays& overlays);

}  // namespace fernwick::game::launch
