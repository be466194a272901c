#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Announces Downloading, installs and verifies the game's files, then announces Processing.
boost::asio::awaitable<std::expected<void, GameError>> install_game(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
