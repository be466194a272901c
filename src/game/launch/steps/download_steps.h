#pragma once

#include "game/launch/steps/launch_context.h"

// The download of a launch: each step brings one part of the installation into place, all
// reporting `downloader:progress` (the launch has announced Downloading as it began); the last ends
// the progress, logs the download's end and announces Processing. A failing one ends the progress
// too.
namespace fernwick::game::launch::steps {

/// Clears OptiFine jars of other choices from the mods folder.
boost::asio::awaitable<std::expected<void, GameError>> remove_stale_optifine(LaunchContext& launch);
/// Installs the plain game version when the installation has no loader.
boost::asio::awaitable<std::expected<void, GameError>> install_game_files(LaunchContext& launch);
/// The installation's mod loader (with its game version) through the loader table.
boost::asio::awaitable<std::expected<void, GameError>> install_loader(LaunchContext& launch);
/// The installation's extra components, in order.
boost::asio::awaitable<std::expected<void, GameError>> install_components(LaunchContext& launch);
/// The installation's OptiFine choice.
boost::asio::awaitable<std::expected<void, GameError>> install_optifine(LaunchContext& launch);
/// Once the game has ended, clears every OptiFine jar the launches put in the mods folder; the
/// next launch places its own again.
void remove_optifine_after_exit(LaunchContext& launch);
/// The Java runtime the version asks for, unless a Java path is configured; then the download
/// ends: "Download completed." and Processing.
boost::asio::awaitable<std::expected<void, GameError>> install_java_runtime(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
