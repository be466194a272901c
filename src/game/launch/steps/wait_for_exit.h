#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Waits for the game to end, explains a crash through `game:error` and the console, settles a
/// pending modpack rollback (`modpack:update_failed` for an update the game crashed after),
/// and brings the main window back.
boost::asio::awaitable<std::expected<void, GameError>> wait_for_exit(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
