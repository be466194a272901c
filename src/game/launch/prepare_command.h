#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "game/launch/game_error.h"
#include "game/launch/launch_copies.h"
#include "game/launch/version_overlays.h"

// The game command of an installed version, built from the launch's copies: the step that
// builds the command calls it on the blocking pool.
namespace fernwick::game::launch {

/// The Java executable and the natives folder chosen for the launch.
struct JavaChoice {
  std::string java_path;
  std::string natives_directory;
};

/// What the command is built from.
struct CommandInputs {
  const LaunchInstallation& installation;
  const LaunchAccount& account;
  const LaunchSettingsCopy& settings;
  /// The session stage's outcome; without one an account of our own service starts offline.
  const std::optional<AuthChoice>& auth;
  JavaChoice java;
  /// The mod loader's own JVM flag (the loader table's); empty for none.
  std::string loader_jvm_flag;
};

/// OptiFine (without a mod loader) and the components of the installation, as the version chain
/// takes them.
VersionOverlays version_overlays_of(const LaunchInstallation& installation);

/// The id of the version the launch starts from: the game version, or the mod loader's version
/// folder ("1.20.1-forge-47.2.0"). None when the loader's version is missing.
std::optional<std::string> launch_version_id(const LaunchInstallation& installation);

/// The natives folder a Java built for `arch` ("x86", "x86_64", "aarch64") loads: the version's
/// natives/ folder of that processor's classifier (natives-linux, natives-linux-x86,
/// natives-linux-arm64), as a full path.
std::string natives_directory_of(const LaunchInstallation& installation, std::string_view arch);

/// Builds the game command of an installed version: the version chain, the class path with the
/// client jar, the placeholders and arguments, options.txt, the working folder and environment;
/// the assets of a pre-1.6 version are copied into the game folder's resources. Blocking.
std::expected<PreparedLaunch, GameError> prepare_command(const CommandInputs& inputs);

}  // namespace fernwick::game::launch
