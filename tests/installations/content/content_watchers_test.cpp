#include "installations/content/content_watchers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "core/runtime.h"
#include "support/event_recorder.h"
#include "support/files.h"

namespace fernwick::installations::content {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;
using test::write_file;

/// The mods folder of installation "inst" in a temporary folder, watched on a runtime of its own.
struct WatchedMods {
  WatchedMods() { watchers.watch("inst", mods, events, runtime.executor()); }

  TempFolder base;
  const std::filesystem::path mods = base / "mods";
  std::shared_ptr<test::EventRecorder> events = std::make_shared<test::EventRecorder>();
  Runtime runtime{1};
  ContentWatchers watchers{kMods};
};

TEST(ContentWatchers, ABurstOfContentChangesEmitsOneEventAndOtherFilesNone) {
  WatchedMods watched;
  auto& [base, mods, events, runtime, watchers] = watched;
  ASSERT_TRUE(std::filesystem::is_directory(mods));

  write_file(mods / ".mod_cache.json", "{}");
  write_file(mods / "notes.txt", "notes");
  write_file(mods / "sub.jar.tmp", "x");
  // Nothing may come of these; a wait longer than the delay shows it.
  std::this_thread::sleep_for(kChangeEventDelay + 300ms);
  EXPECT_EQ(events->count("mods:changed"), 0u);

  write_file(mods / "a.jar", "a");
  write_file(mods / "b.jar", "b");
  ASSERT_TRUE(events->wait_for("mods:changed", 1));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(events->count("mods:changed"), 1u);
  EXPECT_EQ(events->payloads("mods:changed").at(0), "inst");

  // A second watch replaces the first: one event per change, not two.
  watchers.watch("inst", mods, events, runtime.executor());
  std::filesystem::rename(mods / "a.jar", mods / "a.jar.disabled");
  ASSERT_TRUE(events->wait_for("mods:changed", 2));
  std::this_thread::sleep_for(kChangeEventDelay + 300ms);
  EXPECT_EQ(events->count("mods:changed"), 2u);

  watchers.unwatch("inst");
  watchers.unwatch("never");
  write_file(mods / "c.jar", "c");
  std::this_thread::sleep_for(kChangeEventDelay + 300ms);
  EXPECT_EQ(events->count("mods:changed"), 2u);
}

// A change the watcher has seen but not yet reported is dropped with the watcher: its event
// would reach a page that stopped listening to that folder, or a sink being torn down.
TEST(ContentWatchers, APendingChangeIsDroppedWhenTheWatchIsRemovedOrReplaced) {
  struct Case {
    const char* label;
    std::function<void(ContentWatchers&, const std::filesystem::path&, Runtime&)> end_watch;
  };
  const Case cases[] = {
      {"unwatched", [](ContentWatchers& w, const auto&, Runtime&) { w.unwatch("inst"); }},
      {"replaced",
       [](ContentWatchers& w, const auto& folder, Runtime& runtime) {
         w.watch("inst", folder, std::make_shared<test::EventRecorder>(), runtime.executor());
       }},
  };
  for (const auto& c : cases) {
    WatchedMods watched;
    auto& [base, mods, events, runtime, watchers] = watched;
    write_file(mods / "a.jar", "a");
    // Well inside the delay: the watcher has seen the change, its event is still to come.
    std::this_thread::sleep_for(kChangeEventDelay / 2);
    c.end_watch(watchers, mods, runtime);
    std::this_thread::sleep_for(kChangeEventDelay + 300ms);
    EXPECT_EQ(events->count("mods:changed"), 0u) << c.label;
  }
}

// The launcher's watchers live as long as the process, its runtime does not: a change pending
// when the runtime stops emits nothing, and a change of a quiet folder after it touches nothing
// of the runtime.
TEST(ContentWatchers, ChangesPendingAtOrComingAfterTheRuntimesStopEmitNothing) {
  TempFolder base;
  auto events = std::make_shared<test::EventRecorder>();
  std::optional<Runtime> runtime(std::in_place, 1);
  ContentWatchers watchers(kMods);
  watchers.watch("pending", base / "pending", events, runtime->executor());
  watchers.watch("quiet", base / "quiet", events, runtime->executor());
  write_file(base / "pending" / "a.jar", "a");
  std::this_thread::sleep_for(kChangeEventDelay / 2);
  runtime.reset();
  write_file(base / "quiet" / "b.jar", "b");
  std::this_thread::sleep_for(kChangeEventDelay + 300ms);
  EXPECT_EQ(events->count("mods:changed"), 0u);
}

}  // namespace
}  // namespace fernwick::installations::content
