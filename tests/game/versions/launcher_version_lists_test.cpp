/*
 * Checks where the version list caches lie and how a refresh is announced to the page. The folder
 * comes from the default game path in the settings file under the home folder, so the first test
 * writes that file into a temporary home before asking. The second captures the log and the page's
 * events around the moment the window appears.
 */
#include "game/versions/launcher_version_lists.h"

#include <gtest/gtest.h>

#include "command/main_window.h"
#include "support/event_recorder.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace fernwick::game::versions {
namespace {

TEST(LauncherVersionLists, CachesLieInTheDefaultGameFoldersVersions) {
  test::TempHome home;
  test::write_file(home.path() / ".fernwick" / "common.json",
                   R"({"minecraft_settings":{"default_game_path":")" +
                       (home.path() / "games").string() + R"("}})");
  EXPECT_EQ(version_lists_dir(), home.path() / "games" / "versions");
}

// MAIN_WINDOW is filled once per process, so the story before and after the window is one test.
TEST(LauncherVersionLists, UpdatesAreAnnouncedOnlyOnceTheWindowExists) {
  test::LogCapture log;
  announce_versions_updated();
  const auto records = log.records();
  // Without a window the call logs one warning and returns normally; the update is not treated as
  // an error.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "warning");
  EXPECT_EQ(records[0].target, "Fernwick::api::version_list_repository");
  EXPECT_EQ(records[0].text, "Version lists refreshed before the window existed; not announcing");

  test::EventRecorder page;
  command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(page));
  announce_versions_updated();
  // Exactly one event shows that the earlier call was dropped, not held back and sent once the
  // window appeared.
  ASSERT_EQ(page.count("versions:updated"), 1u);
  EXPECT_EQ(page.events().front().payload, "true");
}

}  // namespace
}  // namespace fernwick::game::versions
