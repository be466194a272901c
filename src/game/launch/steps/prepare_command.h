#pragma once

#include <optional>
#include <string>

#include "game/launch/steps/launch_context.h"
#include "game/launch/version_overlays.h"

namespace fernwick::game::launch::steps {

/// The Java executable and the natives folder chosen for the launch.
struct JavaChoice {
  std::string java_path;
  std::string natives_directory;
};

/// OptiFine (without a mod loader) and the components of the installation, as the version chain
/// takes them.
VersionOverlays version_overlays_of(const LaunchInstallation& installation);

/// The id of the version the launch starts from: the game version, or the mod loader's version
/// folder ("1.20.1-forge-47.2.0"). None when the loader type is unknown or its version missing.
std::optional<std::string> launch_version_id(const LaunchInstallation& installation);

/// Builds the game command of an installed version: the version chain, the class path with the
/// client jar, the placeholders and arguments, options.txt, the working folder and environment.
std::expected<PreparedLaunch, GameError> prepare_command(const LaunchContext& launch,
                                                         const JavaChoice& java);

}  // namespace fernwick::game::launch::steps
