/*
 * Turns the main window's events into stored geometry and, once that window is destroyed, into an
 * ordered shutdown. Accepted resizes and moves change only the configuration in memory, which the
 * shutdown then writes out. Work installed by other modules waits in one mutex-guarded slot; it is
 * copied out under the lock and run after the lock is released, so a hook may itself call a
 * setter.
 */
#include "app/window_events.h"

#include <future>
#include <memory>
#include <mutex>

#include "app/window_placement.h"
#include "store/content_stores.h"
#include "core/log.h"
#include "core/runtime.h"
#include "settings/common_config.h"
#include "telemetry/presence/presence.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;

spdlog::logger& logger() { return log::logger(""); }

// Size and maximised flag are stored together or not at all: a resize to 150 × 800 leaves both as
// they were. An unknown maximised state is stored as false.
void store_size(ShellWindows& shell, std::string_view label, const WindowEvent& event) {
  if (!keeps_resize(shell.is_minimized(label), event.width, event.height)) return;
  settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& settings) {
    settings.window_size.width = event.width;
    settings.window_size.height = event.height;
    settings.window_size.is_maximized = shell.is_maximized(label).value_or(false);
  });
}

void store_position(ShellWindows& shell, std::string_view label, const WindowEvent& event) {
  if (!keeps_move(shell.is_minimized(label), event.x, event.y)) return;
  settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& settings) {
    settings.window_size.position = {event.x, event.y};
  });
}

struct ReleaseSlot {
  std::mutex mutex;
  ReleaseOnExit release;
  ReleaseOnExit end_games;
  std::function<void()> on_close;
};

// Built on first use, so a setter may be called at any point of start-up.
ReleaseSlot& release_slot() {
  static ReleaseSlot slot;
  return slot;
}

// Reports on `done` when `work` is finished. Work that fails drops `done` unset, which ends the
// wait as well.
asio::awaitable<void> shutdown_task(ReleaseOnExit work, std::shared_ptr<std::promise<void>> done) {
  if (work) co_await work();
  done->set_value();
}

// Runs one piece of the shutdown on the command runtime and waits for it at most `limit`.
void run_for_shutdown(ShellWindows& shell, ReleaseOnExit ReleaseSlot::*which, const char* name,
                      std::chrono::seconds limit) {
  ReleaseOnExit work;
  {
    std::lock_guard lock(release_slot().mutex);
    work = release_slot().*which;
  }
  if (!work) return;
  // The coroutine holds its own reference because it may outlast the wait; it can then still set
  // the promise after this function has returned.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  spawn_logged(shell.task_executor(), name, shutdown_task(std::move(work), done));
  // Blocks the calling thread, so the executor must run on another one for the work to progress.
  // The result is ignored: after a time-out the shutdown goes on and the work is not cancelled.
  finished.wait_for(limit);
}

void close_requested() {
  std::function<void()> hook;
  {
    std::lock_guard lock(release_slot().mutex);
    hook = release_slot().on_close;
  }
  if (!hook) return;
  try {
    hook();
  } catch (const std::exception& error) {
    logger().warn("Closing the main window: {}", error.what());
  }
}

void shut_down(ShellWindows& shell) {
  // The labels are a copy, so windows may disappear from the shell's list during the loop.
  for (const auto& other : shell.window_labels()) shell.request_close(other);
  run_for_shutdown(shell, &ReleaseSlot::release, "shutdown", kShutdownTaskLimit);
  run_for_shutdown(shell, &ReleaseSlot::end_games, "ending the games", kGamesEndLimit);
  // The empty edit is there for the save, which writes the geometry gathered by the resize and
  // move events.
  settings::COMMON_CONFIG->update_and_save([](settings::CommonConfiguration&) {});
  store::content_stores().close();
  shell.exit(0);
}

}  // namespace

// A later call replaces the earlier work; an empty function means there is nothing to run or wait
// for.
void set_release_on_exit(ReleaseOnExit release) {
  std::lock_guard lock(release_slot().mutex);
  release_slot().release = std::move(release);
}

void set_end_games_on_exit(ReleaseOnExit end_games) {
  std::lock_guard lock(release_slot().mutex);
  release_slot().end_games = std::move(end_games);
}

void set_on_main_window_close(std::function<void()> hook) {
  std::lock_guard lock(release_slot().mutex);
  release_slot().on_close = std::move(hook);
}

void on_window_event(ShellWindows& shell, std::string_view label, const WindowEvent& event) {
  const bool main_window = label == kMainWindowLabel;
  switch (event.kind) {
    case WindowEvent::Kind::kResized:
      if (main_window) store_size(shell, label, event);
      return;
    case WindowEvent::Kind::kMoved:
      if (main_window) store_position(shell, label, event);
      return;
    case WindowEvent::Kind::kCloseRequested:
      if (main_window) {
        // Holds the main thread for at most 700 ms, however Discord behaves.
        telemetry::presence::clear_discord_presence();
        close_requested();
      }
      return;
    case WindowEvent::Kind::kDestroyed:
      logger().info("Window closed: {}", label);
      if (main_window) shut_down(shell);
      return;
    case WindowEvent::Kind::kOther: return;
  }
}

}  // namespace fernwick::app
