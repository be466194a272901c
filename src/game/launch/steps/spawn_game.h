#pragma once

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Applies the wrapper, starts the game with its output streamed as `game:log`, announces
/// Running, opens the console and hides the main window when the settings ask for it.
boost::asio::awaitable<std::expected<void, GameError>> spawn_game(LaunchContext& launch);
/// Shows the main window again when the spawn hid it; the launch's one place for it.
void show_main_window_again(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
