/*
 * Suspends until the game process ends, then settles everything that depends on how it ended.
 * Whether it crashed is decided once and steers the console, the error event and the rollback. The
 * exit value is read for all of these before it is moved into the launch for later steps.
 */
#include "game/launch/steps/wait_for_exit.h"

#include "core/log.h"
#include "core/runtime.h"
#include "game/launch/steps/spawn_game.h"
#include "game/process/play_time.h"
#include "serde/json.h"

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<void, GameError>> wait_for_exit(LaunchContext& launch) {
  auto exit = co_await launch.game->wait();
  const auto& id = launch.installation.id;
  auto& host = launch.hooks.host;
  host.on_game_exited(id);
  // A game the user stopped does not count as crashed, whatever its exit code.
  const bool crashed = exit.crashed() && !launch.control->stop_requested();
  // When both console settings are on, a crash opens the console; the close setting applies to the
  // remaining cases, including a crash with the first setting off.
  if (crashed && launch.settings.show_console_after_game_crashing) {
    host.console_window(true, id, launch.installation.name);
  } else if (launch.settings.close_console_after_game_exiting) {
    host.console_window(false, id, launch.installation.name);
  }
  if (crashed) {
    log::logger("game").error("Game crashed with exit code {}", exit.code_text());
    launch.emit_game_error(exit.crash_message());
  }
  const auto failure = exit.failure_text();
  // The lambda borrows locals, which the co_await keeps alive until it is done.
  auto failed_update = co_await run_blocking("settle pending rollback", [&] {
    return settle_pending_rollback(launch.hooks.installs.rollbacks(), id, crashed, failure,
                                   static_cast<std::uint64_t>(process::now_millis()));
  });
  if (failed_update) launch.emit("modpack:update_failed", serde::to_json(*failed_update));
  launch.exit = std::move(exit);
  host.show_presence("В главном меню");
  // Back before the post-exit command, which may take its time; the spawn's finalizer finds it
  // shown.
  show_main_window_again(launch);
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
