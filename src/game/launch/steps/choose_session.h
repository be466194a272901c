#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Decides the game session and agent of the launching account before the command is built; its
/// refusals (an account of our own service signed out, or without its agent) end the launch.
boost::asio::awaitable<std::expected<void, GameError>> choose_session(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
