#include "app/startup_steps.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "accounts/microsoft/microsoft_startup.h"
#include "app/wiring.h"
#include "command/main_window.h"
#include "content/modpacks/staging_cleanup.h"
#include "content/search/install_journal.h"
#include "store/content_stores.h"
#include "store/partial_files.h"
#include "store/snapshots.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/unbound_executor.h"
#include "game/versions/versions_repository.h"
#include "import/import_service.h"
#include "installations/registry/startup_tasks.h"
#include "settings/settings_file.h"
#include "startup_timing/startup_timing.h"
#include "telemetry/analytics/analytics.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
using startup_timing::StartupStage;

constexpr auto kWindowPollInterval = std::chrono::milliseconds(50);

// Serves the version lists from their caches, or waits for their fetch; a failure leaves the
// repository empty for now and start-up goes on (the lists are fetched again in the background).
asio::awaitable<void> serve_version_lists() {
  std::string failure;
  try {
    auto loader = game::versions::VersionListLoader::create(version_list_wiring(),
                                                            game::versions::VERSION_REPOSITORY);
    auto loaded = co_await loader->load_version_lists();
    if (!loaded) failure = loaded.error().what();
  } catch (const std::exception& error) {
    // A game folder setting that cannot be used fails before any list is read.
    failure = error.what();
  }
  if (!failure.empty()) log::logger("").error("Failed to publish version lists: {}", failure);
  startup_timing::mark_stage(StartupStage::kVersionsRepoPublished);
}

// Blocking file work made inline, as start-up has nothing else to do meanwhile.
asio::awaitable<void> load_installations() {
  installations::registry::load_installations_at_start(settings::installations_file_path());
  co_return;
}

// The built-in icons are written on the blocking pool from the loader's first step on, beside
// the version lists and the installations (a first start waits on the network and the disk
// there); their own step, in its place in the order, waits for that write to end.
class IconWrite {
 public:
  asio::awaitable<void> begin() {
    auto executor = co_await asio::this_coro::executor;
    // Bound to no runtime: the channel lives in a process-wide slot that goes after the
    // runtime's io_context, and a channel of that context would then free freed memory.
    done_ = std::make_shared<Done>(unbound_executor(), 1);
    spawn_logged(executor, "write the built-in icons", write(done_));
  }

  asio::awaitable<void> wait() {
    if (done_) co_await done_->async_receive(asio::use_awaitable);
    startup_timing::mark_stage(StartupStage::kIconsLoaded);
  }

 private:
  using Done = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  static asio::awaitable<void> write(std::shared_ptr<Done> done) {
    try {
      co_await run_blocking("write the built-in icons",
                            [] { installations::registry::write_default_icons_at_start(); });
    } catch (const std::exception& failure) {
      log::logger("").warn("Failed to load installation icons: {}", failure.what());
    }
    done->try_send(boost::system::error_code{});
  }

  std::shared_ptr<Done> done_;
};

IconWrite& icon_write() {
  static IconWrite write;
  return write;
}

asio::awaitable<void> begin_writing_builtin_icons() { return icon_write().begin(); }

asio::awaitable<void> write_builtin_icons() { return icon_write().wait(); }

// The analytics start event and websocket run beside start-up; nothing waits for them.
asio::awaitable<void> start_analytics() {
  telemetry::analytics::start_analytics(co_await asio::this_coro::executor);
}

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

// Moves the content store of the older layout into the default store's place.
asio::awaitable<void> migrate_legacy_store() {
  auto task = run_blocking("migrate_legacy_store_dir",
                           [] { store::content_stores().migrate_legacy_store_dir(); });
  co_await std::move(task);
}

// Undoes or finishes the snapshot restores a killed launcher cut short, before anything can use
// their folders.
asio::awaitable<void> finish_interrupted_restores() {
  auto task = run_blocking("finish_interrupted_restores",
                           [] { store::finish_interrupted_restores(); });
  co_await std::move(task);
}

// Finishes or forgets the installs into content folders that a killed launcher cut short, in
// the background once the start is announced: the journals folder can hold any number of files,
// and an install of the page's settles its own project's journal first (under the install's
// lock) whether or not this got there.
asio::awaitable<void> finish_content_installs() {
  spawn_logged(co_await asio::this_coro::executor, "finish content installs cut short",
               run_blocking("finish_installs_cut_short",
                            [] { content::search::finish_installs_cut_short(); }));
}

// The partial files of downloads into content folders that a killed launcher cut off, in the
// background: each run's files carry its mark, so this run's own downloads keep theirs.
asio::awaitable<void> remove_partial_downloads() {
  spawn_logged(co_await asio::this_coro::executor, "remove partial downloads",
               run_blocking("remove_partial_downloads_at_start",
                            [] { store::remove_partial_downloads_at_start(); }));
}

// Half-made copies and half-removed installations can be large: they go in the background.
asio::awaitable<void> remove_installation_leftovers() {
  spawn_logged(co_await asio::this_coro::executor, "remove installation leftovers",
               run_blocking("remove_leftovers_at_start",
                            [] { installations::registry::remove_leftovers_at_start(); }));
}

// What archive imports killed half-way left in the default game folder, in the background.
asio::awaitable<void> remove_import_leftovers() {
  spawn_logged(co_await asio::this_coro::executor, "remove import leftovers",
               run_blocking("remove_killed_imports", [] {
                 if (auto* service = import::IMPORT_SERVICE.try_get())
                   service->remove_killed_imports();
               }));
}

}  // namespace

std::vector<StartupStep> startup_steps() {
  // The steps that load the installations, start the background tasks (analytics, accounts),
  // migrate the legacy content store, bind the sign-in listener and write the built-in icons come
  // after the version lists, in that order, ahead of the wait for the window; the icons' write
  // itself begins first and runs beside them. The content installs cut short are settled after
  // the announcement.
  return {
      {"begin writing the built-in icons", &begin_writing_builtin_icons},
      {"serve the version lists", &serve_version_lists},
      {"load the installations", &load_installations},
      {"start the analytics", &start_analytics},
      {"start the account refresh", &accounts::microsoft::start_account_refresh},
      {"remove abandoned modpack staging", &content::modpacks::start_staging_cleanup},
      {"migrate the legacy content store", &migrate_legacy_store},
      {"finish interrupted snapshot restores", &finish_interrupted_restores},
      {"remove what killed content downloads left", &remove_partial_downloads},
      {"remove what killed copies and removals left", &remove_installation_leftovers},
      {"remove what killed archive imports left", &remove_import_leftovers},
      {"bind the sign-in listener", &accounts::microsoft::bind_sign_in_listener},
      {"write the built-in icons", &write_builtin_icons},
      {"wait for the main window", &wait_for_main_window},
      {"announce the launcher start", &announce_launcher_start},
      {"finish content installs cut short", &finish_content_installs},
  };
}

}  // namespace fernwick::app
