#pragma once

#include "game/launch/steps/launch_context.h"

// The Java a launch runs, chosen and then checked before the command is built.
namespace fernwick::game::launch::steps {

/// The configured path when it is not empty; otherwise the installed runtime of the version, or
/// the machine's own Java where no runtime could be installed for this platform.
boost::asio::awaitable<std::expected<void, GameError>> choose_java(LaunchContext& launch);

/// Checks the chosen Java (java::check_launch_java): one that cannot be started or is no
/// executable of this system ends the launch with "Failed to initialize Java runtime: {why}";
/// otherwise it keeps the processor it is built for.
boost::asio::awaitable<std::expected<void, GameError>> check_java(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
