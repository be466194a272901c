#pragma once

#include <optional>
#include <string>

#include "game/launch/steps/launch_context.h"
#include "game/versions/version_file.h"

// Which Java a launch runs: the installation's own, the launcher default, or the runtime the
// game version asks for.
namespace fernwick::game::launch::steps {

/// The Java path the installation or the launcher names: the installation's own when it has one
/// (even the empty text), else the launcher default's, else the empty text. Empty means the
/// runtime the version asks for.
std::string configured_java_path(const LaunchContext& launch);

/// The Java runtime the installation's version asks for (its version chain's `javaVersion`,
/// jre-legacy when it names none); nothing when the version files cannot be read.
std::optional<versions::JavaVersion> launch_runtime_of(const LaunchInstallation& installation);

}  // namespace fernwick::game::launch::steps
