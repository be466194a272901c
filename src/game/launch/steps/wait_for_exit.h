#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Waits for the game to end, explains a crash through `game:error` and the console, brings the
/// main window back and runs the post-exit command.
boost::asio::awaitable<std::expected<void, GameError>> wait_for_exit(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
