/*
 * Runs the user's own commands before the game starts and after it ends. Both steps pick a text,
 * fill in the installation's values and wait for the command to finish; a command that cannot be
 * run is logged and does not fail the launch.
 */
#include "game/launch/steps/run_custom_command.h"

#include "core/log.h"
#include "core/runtime.h"
#include "game/launch/custom_commands.h"

namespace fernwick::game::launch::steps {

std::optional<std::string> chosen_command(const std::optional<std::string>& own,
                                          const std::optional<std::string>& launcher_wide) {
  // An own command that is set but empty still wins over the launcher-wide one; only an absent one
  // falls back.
  return own ? own : launcher_wide;
}

boost::asio::awaitable<void> run_custom_command(const LaunchContext& launch,
                                                const std::string& text) {
  InstallationVariables values;
  values.name = launch.installation.name;
  values.id = launch.installation.id;
  values.game_directory = launch.installation.game_dir.string();
  values.version = launch.installation.version;
  values.launch_directory = launch.installation.launch_dir.string();
  // Without a prepared launch, the command line and Java path keep their defaults.
  if (launch.prepared) {
    values.command_line = launch.prepared->command_line;
    values.java_path = launch.prepared->java_path;
  }
  const auto command = custom_command(text, values);
  try {
    // By reference: g++ 12 destroys a coroutine's moved-in lambda captures twice.
    co_await run_blocking("custom command",
                          [&command] { return platform::run_and_capture(command); });
  } catch (const std::exception& e) {
    // Swallowed here, and the command's captured result is dropped too, so neither changes the
    // step's outcome.
    log::logger("game").error("Error: {}", e.what());
  }
}

boost::asio::awaitable<std::expected<void, GameError>> run_pre_launch(LaunchContext& launch) {
  const auto text =
      chosen_command(launch.installation.start_command, launch.settings.pre_launch_command);
  if (text) co_await run_custom_command(launch, *text);
  co_return std::expected<void, GameError>{};
}

boost::asio::awaitable<std::expected<void, GameError>> run_post_exit(LaunchContext& launch) {
  // Without a recorded exit there was no game end to follow, and "close" skips the command as
  // well; both count as success.
  if (!launch.exit || launch.settings.after_launch_behavior == "close")
    co_return std::expected<void, GameError>{};
  const auto text =
      chosen_command(launch.installation.stop_command, launch.settings.post_exit_command);
  if (text) co_await run_custom_command(launch, *text);
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
