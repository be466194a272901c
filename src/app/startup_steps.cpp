#include "app/startup_steps.h"

#include <chrono>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "accounts/microsoft/microsoft_startup.h"
#include "command/main_window.h"
#include "core/log.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
using startup_timing::StartupStage;

constexpr auto kWindowPollInterval = std::chrono::milliseconds(50);

// Polls the main-window slot without locking it; the first test is made at once.
asio::awaitable<void> wait_for_main_window() {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  while (!command::MAIN_WINDOW.is_set()) {
    timer.expires_after(kWindowPollInterval);
    co_await timer.async_wait(asio::use_awaitable);
  }
  startup_timing::mark_stage(StartupStage::kWindowReady);
}

// Holds the main window's lock across the emit, the stage and the timeline so that
// `launcher:start` and the flag the page can poll change together.
asio::awaitable<void> announce_launcher_start() {
  auto& handle = *command::MAIN_WINDOW.get();
  auto lock = handle.lock();
  log::logger("").info("Launcher load done!");
  command::LAUNCHER_START_EMITTED.store(true, std::memory_order_relaxed);
  handle.emit_locked("launcher:start", "true");
  startup_timing::mark_stage(StartupStage::kLauncherStartEmitted);
  startup_timing::log_startup_timeline();
  co_return;
}

}  // namespace

std::vector<StartupStep> startup_steps() {
  // The steps that serve the version lists, load the installations, start the background
  // tasks, migrate the legacy content store, bind the sign-in listener and write the built-in
  // icons come first, in that order, ahead of the wait for the window.
  return {
      {"start the account refresh", &accounts::microsoft::start_account_refresh},
      {"bind the sign-in listener", &accounts::microsoft::bind_sign_in_listener},
      {"wait for the main window", &wait_for_main_window},
      {"announce the launcher start", &announce_launcher_start},
  };
}

}  // namespace fernwick::app
