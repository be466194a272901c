#include "installations/content/content_watchers.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/event_recorder.h"
#include "support/files.h"

namespace fernwick::installations::content {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;
using test::write_file;

TEST(ContentWatchers, ABurstOfContentChangesEmitsOneEventAndOtherFilesNone) {
  TempFolder base;
  const auto mods = base / "mods";
  auto events = std::make_shared<test::EventRecorder>();
  ContentWatchers watchers(kMods);
  watchers.watch("inst", mods, events);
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
  watchers.watch("inst", mods, events);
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

}  // namespace
}  // namespace fernwick::installations::content
