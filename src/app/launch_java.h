#pragma once

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "game/java/launch_java_check.h"
#include "game/launch/steps/launch_context.h"
#include "game/versions/version_file.h"

namespace fernwick::app {

/// The Java path the installation or the launcher names: the installation's own when it has one
/// (even the empty text), else the launcher default's, else the empty text. Empty means the
/// runtime the version asks for.
std::string configured_java_path(const game::launch::steps::LaunchContext& launch);

/// The Java runtime the installation's version asks for (its version chain's `javaVersion`,
/// jre-legacy when it names none); nothing when the version files cannot be read.
std::optional<game::versions::JavaVersion> launch_runtime_of(
    const game::launch::steps::LaunchInstallation& installation);

/// The Java executable a launch runs: the configured path when it is not empty; otherwise the
/// installed runtime of the version, or the machine's own Java where no runtime could be
/// installed for this platform.
std::string launch_java_path(const game::launch::steps::LaunchContext& launch);

/// Checks the Java the launch runs (game::java::check_launch_java): one that cannot be started
/// or is no executable of this system ends the launch with "Failed to initialize Java runtime:
/// {why}"; otherwise the processor it is built for.
boost::asio::awaitable<std::expected<game::java::CheckedJava, game::launch::GameError>>
probe_launch_java(std::string java);

}  // namespace fernwick::app
