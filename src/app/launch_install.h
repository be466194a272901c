#pragma once

#include <expected>

#include <boost/asio/awaitable.hpp>

#include "game/launch/steps/launch_context.h"

namespace fernwick::app {

/// The install step of a launch: clears OptiFine jars of other choices from the mods folder, then
/// installs the game version with the installation's mod loader, its components in order, its
/// OptiFine choice and the Java runtime the version asks for (unless a Java path is configured),
/// all reporting `downloader:progress`.
boost::asio::awaitable<std::expected<void, game::launch::GameError>> install_launch_game(
    game::launch::steps::LaunchContext& launch);

}  // namespace fernwick::app
