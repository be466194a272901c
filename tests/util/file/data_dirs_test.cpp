/*
 * Checks that a pair of data directories is created on disk, that a path already taken by a file
 * is reported through the log while the call still returns, and that threads share one pair. The
 * first two tests hand explicit paths to create_data_dirs and set up LogCapture first, so that
 * whatever the call logs is caught. The last goes through data_dirs, whose paths come from the
 * home directory, so the temporary home must be in place before that first call.
 */
#include "util/file/data_dirs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_home.h"

namespace fernwick::util::file {
namespace {

namespace fs = std::filesystem;

using CreateDataDirs = test::TempHomeTest;

TEST_F(CreateDataDirs, CreatesBothWithParentsAndLogsNothingWhenTheyExist) {
  test::LogCapture logs;
  const fs::path base = home() / "deep" / "base";
  const DataDirs dirs = create_data_dirs(base / ".fernwick", base / ".minecraft");
  EXPECT_EQ(dirs.data_dir, base / ".fernwick");
  EXPECT_EQ(dirs.game_dir, base / ".minecraft");
  EXPECT_TRUE(fs::is_directory(dirs.data_dir));
  EXPECT_TRUE(fs::is_directory(dirs.game_dir));

  // A file with content in the directory shows that the second call leaves what is already there
  // alone.
  std::ofstream(dirs.data_dir / "common.json") << "{}";
  create_data_dirs(base / ".fernwick", base / ".minecraft");
  EXPECT_TRUE(fs::exists(dirs.data_dir / "common.json"));
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(CreateDataDirs, AFileInTheWayIsLoggedAndTheOtherDirectoryStillMade) {
  test::LogCapture logs;
  std::ofstream(home() / ".fernwick") << "not a folder";
  const DataDirs dirs = create_data_dirs(home() / ".fernwick", home() / ".minecraft");
  EXPECT_EQ(dirs.data_dir, home() / ".fernwick");
  EXPECT_TRUE(fs::is_directory(home() / ".minecraft"));
  const auto records = logs.records();
  // A wrong count ends the test here, since the lines below index records[0].
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "error");
  EXPECT_EQ(records[0].target, "Fernwick::util::file");
  EXPECT_TRUE(records[0].text.starts_with("Failed to create Fernwick directory " +
                                          (home() / ".fernwick").string() + ": "))
      << records[0].text;
}

// The process-wide pair is computed once; this is the only test that touches it.
TEST_F(CreateDataDirs, ProcessWidePairIsTheSameForConcurrentFirstReaders) {
  std::vector<std::thread> readers;
  // Sized before the threads start, so that each thread writes a slot of its own and no element
  // moves under them.
  std::vector<const DataDirs*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    readers.emplace_back([&, i] { seen[i] = &data_dirs(); });
  }
  for (auto& t : readers) t.join();
  EXPECT_EQ(std::set<const DataDirs*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(seen[0]->data_dir, home() / ".fernwick");
  EXPECT_EQ(seen[0]->game_dir, home() / ".minecraft");
  EXPECT_TRUE(fs::is_directory(home() / ".fernwick"));
  EXPECT_TRUE(fs::is_directory(home() / ".minecraft"));
  EXPECT_EQ(main_media_dir(), home() / ".fernwick" / "media");
  // The media path is only computed; asking for it does not create the folder.
  EXPECT_FALSE(fs::exists(main_media_dir()));
}

}  // namespace
}  // namespace fernwick::util::file
