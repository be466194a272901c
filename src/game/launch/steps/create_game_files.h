#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Makes the installation's game folder with its content folders and files before every start,
/// so an installation whose folder is gone (a restored installations list, a folder deleted by
/// hand) starts in a fresh one. A failure ends the launch with the system's text.
boost::asio::awaitable<std::expected<void, GameError>> create_game_files(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
