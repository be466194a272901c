#include "game/launch/steps/spawn_game.h"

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
  const auto& services = launch.services;
  auto* states = &launch.states;
  const auto id = launch.installation.id;
  const auto number = launch.launch_number;
  process::GameOutputHooks hooks;
  hooks.on_line = [&services, id, number](const std::string& line) {
    if (services.on_game_output) services.on_game_output(id, number, line);
    if (services.emit) services.emit("game:log", serde::to_json(line));
  };
  hooks.on_loaded = [states, id, number] {
    states->record_for_launch(id, number, GameState::kIdle);
  };
  hooks.on_lan_port = [&services, id](std::uint16_t port) {
    if (services.on_lan_world) services.on_lan_world(id, port);
  };
  return hooks;
}

// VisualVM follows the game that has just started; a failure leaves the game running.
asio::awaitable<void> open_visualvm(const LaunchContext& launch) {
  const auto& services = launch.services;
  if (!services.ensure_visualvm || !services.launch_visualvm) co_return;
  auto program = co_await services.ensure_visualvm();
  auto opened = program ? services.launch_visualvm(*program, launch.game->pid())
                        : std::expected<void, std::string>(std::unexpected(program.error()));
  if (!opened) log::logger("game").error("Failed to launch VisualVM: {}", opened.error());
}

}  // namespace

asio::awaitable<std::expected<void, GameError>> spawn_game(LaunchContext& launch) {
  auto& prepared = *launch.prepared;
  const process::SecretMask mask(prepared.secrets);
  const auto wrapper =
      chosen_command(launch.installation.wrapper_command, launch.settings.wrapper_command);
  auto wrapped = wrap_game_command(wrapper, prepared.command);
  if (!wrapped) co_return std::unexpected(wrapped.error());
  auto command = prepared.command;
  if (*wrapped) {
    command = std::move(**wrapped);
    std::string line = command.program;
    for (const auto& arg : command.args) line += ' ' + arg;
    log::logger("game::bootstrap::launch").info("Applying wrapper command: {}", mask.apply(line));
  }
  auto game = process::GameProcess::start(co_await asio::this_coro::executor, std::move(command),
                                          mask, output_hooks(launch));
  if (!game) {
    log::logger("game::bootstrap::launch").error("{}", game.error());
    co_return std::unexpected(GameError(GameErrorKind::kUnknownError));
  }
  launch.game = *game;
  launch.control->attach(*game);
  const auto& id = launch.installation.id;
  launch.states.record_for_launch(id, launch.launch_number, GameState::kRunning);
  if (launch.services.on_game_started) launch.services.on_game_started(id);
  if (launch.profiler == ProfilerKind::kVisualVm) co_await open_visualvm(launch);
  if (launch.settings.show_console_after_game_launching && launch.services.console_window) {
    launch.services.console_window(true, id, launch.installation.name);
  }
  const auto& behavior = launch.settings.after_launch_behavior;
  if ((behavior == "hide" || behavior == "close") && launch.services.show_main_window) {
    launch.services.show_main_window(false);
    launch.hid_main_window = true;
  }
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
