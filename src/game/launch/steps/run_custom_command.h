#pragma once

#include <optional>
#include <string>

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// The installation's own command when it has one (an empty one too), else the launcher's.
std::optional<std::string> chosen_command(const std::optional<std::string>& own,
                                          const std::optional<std::string>& launcher_wide);

/// Runs the user's pre-launch or post-exit command to its end; its failure is logged and the
/// launch goes on.
boost::asio::awaitable<void> run_custom_command(const LaunchContext& launch,
                                                const std::string& text);

/// The pre-launch command, before the game starts.
boost::asio::awaitable<std::expected<void, GameError>> run_pre_launch(LaunchContext& launch);
/// The post-exit command, once the game has ended; none with "close after launch", where the
/// launcher leaves after the run's accounting.
boost::asio::awaitable<std::expected<void, GameError>> run_post_exit(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
