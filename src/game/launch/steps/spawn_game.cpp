/*
 * Turns the prepared command into a running process and shares that process with the rest of the
 * launch. The command may first be wrapped; it is then started with callbacks that carry its
 * output, loaded state and LAN port back to the launcher. The process is stored in the launch
 * before anything that needs it, such as VisualVM, which asks it for its pid. A hidden main window
 * is remembered in a flag, and that flag lets the later call bring it back exactly once.
 */
#include "game/launch/steps/spawn_game.h"

#include <fmt/format.h>
#include <boost/asio/this_coro.hpp>

#include "core/log.h"
#include "game/launch/custom_commands.h"
#include "game/launch/steps/run_custom_command.h"
#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::game::launch::steps {

namespace asio = boost::asio;

namespace {

process::GameOutputHooks output_hooks(const LaunchContext& launch) {
  // The readers outlive nothing of the launch but these copies; the state they report is taken
  // only while this launch is still the installation's current one.
  const auto& hooks = launch.hooks;
  // The lambdas' references name the object behind this alias, not the local itself, so they stay
  // valid after the return for as long as the launch's own objects live.
  auto& outputs = launch.outputs;
  auto* states = &launch.states;
  const auto id = launch.installation.id;
  const auto number = launch.launch_number;
  process::GameOutputHooks output;
  output.on_line = [&hooks, &outputs, id, number](process::OutputStream stream,
                                                  const std::string& line) {
    outputs.add_line(id, number, stream, line);
    hooks.events.emit("game:log", serde::to_json(line));
  };
  output.on_loaded = [states, id, number] {
    states->record_for_launch(id, number, GameState::kIdle);
  };
  output.on_lan_port = [&hooks, id](std::uint16_t port) { hooks.host.on_lan_world(id, port); };
  return output;
}

// VisualVM follows the game that has just started; a failure leaves the game running.
asio::awaitable<void> open_visualvm(const LaunchContext& launch) {
  auto& installs = launch.hooks.installs;
  auto program = co_await installs.ensure_visualvm();
  // A failed download and a failed start end in the same log line, because the first error is
  // carried over into the result of the second step.
  auto opened = program ? installs.launch_visualvm(*program, launch.game->pid())
                        : std::expected<void, std::string>(std::unexpected(program.error()));
  if (!opened) log::logger("game").error("Failed to launch VisualVM: {}", opened.error());
}

}  // namespace

asio::awaitable<std::expected<void, GameError>> spawn_game(LaunchContext& launch) {
  auto& prepared = *launch.prepared;
  // Built before anything is logged, since the arguments can hold the secrets; the same mask goes
  // to the process.
  const process::SecretMask mask(prepared.secrets);
  const auto wrapper =
      chosen_command(launch.installation.wrapper_command, launch.settings.wrapper_command);
  // The result has two layers: an error ends the launch, an empty optional means there is no
  // wrapper and the prepared command runs unchanged, and a filled one replaces it.
  auto wrapped = wrap_game_command(wrapper, prepared.command);
  if (!wrapped) co_return std::unexpected(wrapped.error());
  // A copy, because the start below consumes its command while the launch keeps the prepared one.
  auto command = prepared.command;
  if (*wrapped) {
    command = std::move(**wrapped);
    std::string line = command.program;
    for (const auto& arg : command.args) line += ' ' + arg;
    log::logger("game::bootstrap::launch").info("Applying wrapper command: {}", mask.apply(line));
  }
  auto game = process::GameProcess::start(co_await asio::this_coro::executor, std::move(command),
                                          mask, output_hooks(launch));
  // The detailed reason goes to the log only; the caller gets the general error kind.
  if (!game) {
    log::logger("game::bootstrap::launch").error("{}", game.error());
    co_return std::unexpected(GameError(GameErrorKind::kUnknownError));
  }
  // Must be set before open_visualvm and wait_for_exit, which both dereference it.
  launch.game = *game;
  launch.control->attach(*game);
  const auto& id = launch.installation.id;
  launch.states.record_for_launch(id, launch.launch_number, GameState::kRunning);
  auto& host = launch.hooks.host;
  host.on_game_started(id);
  if (launch.profiler == ProfilerKind::kVisualVm) co_await open_visualvm(launch);
  if (launch.settings.show_console_after_game_launching) {
    host.console_window(true, id, launch.installation.name);
  }
  // "close" merely hides the window at this point, just as "hide" does.
  const auto& behavior = launch.settings.after_launch_behavior;
  if (behavior == "hide" || behavior == "close") {
    host.show_main_window(false);
    launch.hid_main_window = true;
  }
  host.show_presence(fmt::format("Играет в {}", launch.installation.name));
  co_return std::expected<void, GameError>{};
}

void show_main_window_again(LaunchContext& launch) {
  if (!launch.hid_main_window) return;
  // Cleared first, so a second call does nothing.
  launch.hid_main_window = false;
  launch.hooks.host.show_main_window(true);
}

}  // namespace fernwick::game::launch::steps
