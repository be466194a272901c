/*
 * Checks what the cleanup of leftover modpack folders removes and what it spares. Staging folders
 * are judged by their age and, where they belong to an installation, again after waiting for that
 * installation's lock. Download folders are judged by name, marker file and whether an install
 * still uses them. The tests lay out folders on disk, run the cleanup and look at what remains.
 */
#include "content/modpacks/staging_cleanup.h"

#include <gtest/gtest.h>

#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "content/modpacks/modpack_update.h"
#include "store/snapshot_paths.h"
#include "support/files.h"
#include "support/run_async.h"
#include "util/file/marked_folder.h"

namespace fernwick::content::modpacks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class StagingCleanupTest : public ::testing::Test {
 protected:
  // The file is written first because creating it updates the folder's own modification time,
  // which would undo the age set afterwards. A negative age puts the time in the future.
  fs::path staged(const std::string& name, std::chrono::hours age) {
    const auto folder = root_ / name;
    test::write_file(folder / "modpack.archive", "zip");
    fs::last_write_time(folder, now_ - age);
    return folder;
  }
  test::TempFolder base_{"fernwick-staging"};
  fs::path root_ = base_ / "staging";
  // Taken once and also handed to the cleanup, so ages are exact however long the test runs.
  fs::file_time_type now_ = fs::file_time_type::clock::now();
};

TEST_F(StagingCleanupTest, OnlyFoldersOlderThanADayGo) {
  // 25 and 23 hours lie on either side of the one-day limit; a folder dated two hours ahead counts
  // as fresh.
  const auto old = staged("old", 25h);
  const auto fresh = staged("fresh", 23h);
  const auto future = staged("future", -2h);
  // Old enough to go, but only folders are removed.
  test::write_file(root_ / "stray-file", "x");
  fs::last_write_time(root_ / "stray-file", now_ - 48h);
  test::run_async(cleanup_abandoned_staging(root_, nullptr, now_));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(future));
  EXPECT_TRUE(fs::exists(root_ / "stray-file"));
  // No staging folder at all is no error.
  test::run_async(cleanup_abandoned_staging(base_ / "none", nullptr, now_));
}

TEST_F(StagingCleanupTest, AFolderRestagedWhileWaitingForItsLockStays) {
  installations::registry::InstallationService service{{}};
  installations::registry::InstallationConfiguration config;
  installations::registry::Installation inst;
  inst.id = "inst";
  inst.name = "inst";
  config.installations.push_back(inst);
  ASSERT_TRUE(service.load(config));
  // The folder name ties it to "inst", so the cleanup has to wait for that lock. At 30 hours it
  // looks abandoned at first sight, and only a second look at its age under the lock can save it.
  const auto folder = staged(store::installation_folder_key("inst"), 30h);

  // A plan holds the installation's lock and stages afresh before letting go.
  boost::asio::io_context io;
  // Lives outside the coroutine, so the lock stays held after that coroutine has finished, until
  // reset().
  std::optional<AsyncLock::Guard> plan;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        auto locking = lock_modpack_operations("inst");
        plan.emplace(co_await std::move(locking));
      },
      boost::asio::detached);
  io.run();
  // A context that ran out of work is stopped and would return at once from the next run.
  io.restart();
  bool cleaned = false;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        auto cleaning = cleanup_abandoned_staging(root_, &service, now_);
        co_await std::move(cleaning);
        cleaned = true;
      },
      boost::asio::detached);
  // Gives the cleanup time to reach the lock; it must still be waiting afterwards.
  io.run_for(200ms);
  EXPECT_FALSE(cleaned);
  // The new time has to be set before the lock is released, or the cleanup could still see the 30
  // hours.
  fs::last_write_time(folder, now_ - 1h);  // the plan wrote staged.json
  plan.reset();
  io.restart();
  io.run_for(2s);
  EXPECT_TRUE(cleaned);
  EXPECT_TRUE(fs::exists(folder));
}

// The folder a pack install downloads its archive into is marked and locked while in use: what
// a killed install left goes at the next start, the folder of an install still running and
// anyone else's folders of the same look stay.
TEST_F(StagingCleanupTest, WhatKilledPackDownloadsLeftGoesAndNothingElse) {
  const fs::path temp = base_ / "tmp";
  test::write_file(temp / ".tmpAb12Cd" / kPackDownloadMarker, "");
  test::write_file(temp / ".tmpAb12Cd/modpack.archive", "half an archive");
  test::write_file(temp / ".tmpOther1/modpack.archive", "someone else's");
  // Writing a file below the marker's name makes the marker a folder, which does not count as a
  // mark.
  test::write_file(temp / ".tmpOther2" / kPackDownloadMarker / "x", "a folder, not the mark");
  test::write_file(temp / "other" / kPackDownloadMarker, "not named like ours");
  // Has to stay in scope during the cleanup, since it stands for the install that is still
  // running.
  const util::file::MarkedFolder running(temp, ".tmp", kPackDownloadMarker);
  test::write_file(running.path() / "modpack.archive", "being downloaded");
  remove_killed_pack_downloads(temp);
  EXPECT_FALSE(fs::exists(temp / ".tmpAb12Cd"));
  EXPECT_TRUE(fs::exists(temp / ".tmpOther1/modpack.archive"));
  EXPECT_TRUE(fs::exists(temp / ".tmpOther2" / kPackDownloadMarker / "x"));
  EXPECT_TRUE(fs::exists(temp / "other" / kPackDownloadMarker));
  EXPECT_EQ(test::read_file(running.path() / "modpack.archive"), "being downloaded");
}

}  // namespace
}  // namespace fernwick::content::modpacks
