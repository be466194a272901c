/*
 * Checks the store that holds the common settings in memory and saves them through a replaceable
 * file mechanism. A save updates the record in memory, writes it, then runs the hooks, and a
 * failed write is returned as text instead of being thrown. FakeFile takes the place of the disk,
 * and tests that care about order let the fake and the hooks append to one shared list of events.
 */
#include "settings/common_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_error.h"

namespace fernwick::settings {
namespace {

// A file mechanism that records what was written and can be told to fail.
struct FakeFile {
  CommonConfiguration initial = default_common_config();
  std::vector<CommonConfiguration> written;
  std::optional<std::string> failure;
  std::vector<std::string>* events = nullptr;

  // Both functions capture this, so the FakeFile must outlive the store and stay where it is. They
  // look at its members on each call, so a failure set later would still take effect.
  CommonConfigFile mechanism() {
    return {[this] { return initial; },
            [this](const CommonConfiguration& c) {
              // The event is noted before the possible throw, so a failed write counts as an
              // attempt, while written holds just the successful ones.
              if (events) events->push_back("write");
              if (failure) throw SettingsError(*failure);
              written.push_back(c);
            }};
  }
};

TEST(CommonConfigStoreTest, SaveKeepsTheGeometryHeldInMemory) {
  FakeFile file;
  file.initial.window_size = {800, 1200, {40, 50}, true};
  CommonConfigStore store(file.mechanism());
  CommonConfiguration from_page = default_common_config();
  from_page.language = "en-US";
  // Every geometry value differs from the one in the file, so any of them slipping through from
  // the page would show in the comparison below.
  from_page.window_size = {100, 100, {1, 1}, false};
  EXPECT_EQ(store.apply(from_page, {}), std::nullopt);
  const CommonConfiguration now = store.current();
  EXPECT_EQ(now.language, "en-US");
  EXPECT_EQ(now.window_size, (LauncherWindowSize{800, 1200, {40, 50}, true}));
  ASSERT_EQ(file.written.size(), 1u);
  EXPECT_EQ(file.written[0], now);
}

TEST(CommonConfigStoreTest, EffectsFollowTheWriteInOrderOnEverySave) {
  std::vector<std::string> events;
  FakeFile file;
  file.events = &events;
  CommonConfigStore store(file.mechanism());
  // The hooks capture local variables by reference, which is fine here as apply has run them all
  // before it returns.
  SettingsSaveHooks hooks{
      [&](bool show) {
        // The lock is free again: a reader gets through.
        EXPECT_EQ(store.current().show_discord, show);
        events.push_back(show ? "presence on" : "presence off");
      },
      [&] { events.push_back("rebuild"); },
      [&](bool telemetry) { events.push_back(telemetry ? "telemetry on" : "telemetry off"); }};
  CommonConfiguration off = store.current();
  off.show_discord = false;
  off.enable_telemetry = false;
  store.apply(off, hooks);
  store.apply(off, hooks);  // nothing changed: everything runs again
  CommonConfiguration on = off;
  on.show_discord = true;
  on.enable_telemetry = true;
  store.apply(on, hooks);
  // Three saves give three groups of four events. The second group equals the first although the
  // settings did not change, so no hook may be skipped for lack of a difference.
  EXPECT_EQ(events,
            (std::vector<std::string>{"write", "presence off", "rebuild", "telemetry off",  //
                                      "write", "presence off", "rebuild", "telemetry off",  //
                                      "write", "presence on", "rebuild", "telemetry on"}));
}

TEST(CommonConfigStoreTest, FailedWriteIsReturnedWhileTheNewSettingsHold) {
  std::vector<std::string> events;
  FakeFile file;
  file.failure = "Failed to write /x/common.json: No such file or directory";
  CommonConfigStore store(file.mechanism());
  CommonConfiguration next = store.current();
  next.parallel_downloads = 3;
  bool rebuilt = false;
  // Just the rebuild hook is set; apply has to accept the empty ones. It must run even though the
  // write fails.
  const auto failure = store.apply(next, {{}, [&] { rebuilt = true; }});
  EXPECT_EQ(failure, "Failed to write /x/common.json: No such file or directory");
  // The new value is not rolled back after the failed write: memory holds 3 while nothing reached
  // the file.
  EXPECT_EQ(store.current().parallel_downloads, 3);
  EXPECT_TRUE(rebuilt);
}

TEST(CommonConfigStoreTest, UpdateAndSaveWritesTheChangedRecord) {
  FakeFile file;
  CommonConfigStore store(file.mechanism());
  // The function edits the record in place, and the edited record is what gets written.
  EXPECT_EQ(store.update_and_save([](CommonConfiguration& c) { c.main_media = "bg.mp4"; }),
            std::nullopt);
  ASSERT_EQ(file.written.size(), 1u);
  EXPECT_EQ(file.written[0].main_media, "bg.mp4");
}

}  // namespace
}  // namespace fernwick::settings
