#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Has the game command built and logs it with its secrets masked.
boost::asio::awaitable<std::expected<void, GameError>> build_command(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
