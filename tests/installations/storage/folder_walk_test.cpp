/*
 * These tests measure, list and clear real folder trees in a temporary home, and check the task
 * pool that the measuring runs on. Sizes are exact sums of files written with known lengths, so a
 * missed file or one counted twice shows in the total. Links are the main concern: measuring
 * follows them without looping, while clearing removes a link and leaves its target. The last two
 * tests use the pool directly, for nested waits and for failures.
 */
#include "installations/storage/folder_walk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/fork_join.h"
#include "installations/storage/sized_files.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::installations::storage {
namespace {
namespace fs = std::filesystem;

class FolderWalkTest : public test::TempHomeTest {
 protected:
  fs::path root() const { return home() / "game"; }
  // Three workers let folders be measured side by side; tests that need a single worker make their
  // own pool.
  ForkJoinPool pool_{3};
};

// The 40-byte file counts twice, once through the linked folder and once through the link to the
// file itself. The broken link adds nothing, so the sum is 140.
TEST_F(FolderWalkTest, DirSizeSumsNestedTreesAndFollowsLinks) {
  test::write_file_of_size(root() / "a.bin", 10);
  test::write_file_of_size(root() / "sub" / "b.bin", 20);
  test::write_file_of_size(root() / "sub" / "deep" / "c.bin", 30);
  test::write_file_of_size(home() / "elsewhere" / "d.bin", 40);
  fs::create_directory_symlink(home() / "elsewhere", root() / "linked");
  fs::create_symlink(home() / "elsewhere" / "d.bin", root() / "file-link");
  fs::create_symlink(home() / "nowhere", root() / "broken");
  EXPECT_EQ(dir_size(root(), pool_), 10u + 20 + 30 + 40 + 40);
}

// A link is skipped only when it leads back to a folder on the way down to it. From the root, a
// gives 5 and its link to b gives 7; then b gives 7 and its link to a gives 5, 24 in all.
TEST_F(FolderWalkTest, DirSizeEndsOnLinkCycles) {
  test::write_file_of_size(root() / "a" / "f.bin", 5);
  test::write_file_of_size(root() / "b" / "g.bin", 7);
  fs::create_directory_symlink(root(), root() / "a" / "to-root");
  fs::create_directory_symlink(root() / "b", root() / "a" / "to-b");
  fs::create_directory_symlink(root() / "a", root() / "b" / "to-a");
  // a/to-b is a second way into b (counted again); the links leading back are not entered.
  EXPECT_EQ(dir_size(root(), pool_), 5u + 7 + 7 + 5);
}

TEST_F(FolderWalkTest, DirSizeWalksADeepChainWithALinkBackToItsTop) {
  fs::create_directories(root());
  fs::path deepest = root();
  // `/=` extends the path before the folder is made, so each round goes one level deeper and
  // `deepest` ends at the bottom.
  for (int level = 0; level < 1500; ++level) fs::create_directory(deepest /= "d");
  test::write_file_of_size(root() / "top.bin", 3);
  test::write_file_of_size(deepest / "bottom.bin", 4);
  fs::create_directory_symlink(root(), deepest / "to-top");
  // The long chain is walked with one worker and with three, so the result may not depend on a
  // free worker being there for each level.
  ForkJoinPool one{1};
  EXPECT_EQ(dir_size(root(), one), 7u);
  EXPECT_EQ(dir_size(root(), pool_), 7u);
}

// Only a folder has a size here: a plain file given as the root counts as 0, and a missing path
// gives 0 instead of an error.
TEST_F(FolderWalkTest, DirSizeOfMissingOrPlainFileIsZero) {
  test::write_file_of_size(root() / "plain.bin", 3);
  EXPECT_EQ(dir_size(root() / "missing", pool_), 0u);
  EXPECT_EQ(dir_size(root() / "plain.bin", pool_), 0u);
  EXPECT_EQ(dir_size("", pool_), 0u);
}

TEST_F(FolderWalkTest, ListFolderFilesSkipsHiddenFilesAndSubfolders) {
  const fs::path mods = root() / "mods";
  test::write_file_of_size(mods / "one.jar", 11);
  test::write_file_of_size(mods / "two.jar", 22);
  test::write_file_of_size(mods / ".hidden.jar", 5);
  test::write_file_of_size(mods / "sub" / "inner.jar", 99);
  auto files = list_folder_files(mods);
  // Folders are read in no fixed order, so the entries are sorted before they are compared.
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], (StorageFileEntry{"one.jar", (mods / "one.jar").string(), 11}));
  EXPECT_EQ(files[1], (StorageFileEntry{"two.jar", (mods / "two.jar").string(), 22}));
  EXPECT_TRUE(list_folder_files(root() / "absent").empty());
}

// Unlike the file listing, this one keeps hidden folders. Loose files are left out, a linked
// folder is measured through its link, and "World" adds up its subfolder: 100 + 1000 = 1100.
TEST_F(FolderWalkTest, WorldsAreFoldersWithTheirTreeSizes) {
  const fs::path saves = root() / "saves";
  test::write_file_of_size(saves / "World" / "level.dat", 100);
  test::write_file_of_size(saves / "World" / "region" / "r.0.0.mca", 1000);
  test::write_file_of_size(saves / ".backup" / "level.dat", 1);
  test::write_file_of_size(saves / "notes.txt", 50);
  test::write_file_of_size(home() / "outside-world" / "level.dat", 7);
  fs::create_directory_symlink(home() / "outside-world", saves / "Linked");
  auto worlds = list_worlds(saves, pool_);
  std::sort(worlds.begin(), worlds.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(worlds,
            (std::vector<StorageWorldEntry>{{".backup", 1}, {"Linked", 7}, {"World", 1100}}));
  EXPECT_TRUE(list_worlds(root() / "no-saves", pool_).empty());
}

// The link itself must go, since the folder ends up empty, but the file behind it must survive.
TEST_F(FolderWalkTest, ClearKeepsTheFolderAndNeverEntersLinkTargets) {
  const fs::path logs = root() / "logs";
  test::write_file_of_size(logs / "latest.log", 10);
  test::write_file_of_size(logs / "old" / "1.log.gz", 10);
  test::write_file_of_size(home() / "precious" / "keep.txt", 10);
  fs::create_directory_symlink(home() / "precious", logs / "link-to-precious");
  clear_directory_contents(logs);
  EXPECT_TRUE(fs::is_directory(logs));
  EXPECT_TRUE(fs::is_empty(logs));
  EXPECT_TRUE(fs::exists(home() / "precious" / "keep.txt"));

  // Clearing a missing folder does nothing and does not create it.
  clear_directory_contents(root() / "missing");
  EXPECT_FALSE(fs::exists(root() / "missing"));
}

// Each level starts three tasks, so depth 4 ends in 3^4 = 81 leaves. The only worker also waits
// inside its tasks; if waiting merely blocked, nobody would be left to run the tasks it waits for
// and the test would hang.
TEST(ForkJoinTest, NestedWaitsFinishOnASingleWorker) {
  ForkJoinPool pool(1);
  std::atomic<int> leaves{0};
  std::function<void(int)> fan = [&](int depth) {
    if (depth == 0) {
      ++leaves;
      return;
    }
    TaskGroup group(pool);
    for (int i = 0; i < 3; ++i) group.spawn([&, depth] { fan(depth - 1); });
    group.wait();
  };
  fan(4);
  EXPECT_EQ(leaves.load(), 81);
}

TEST(ForkJoinTest, FirstFailureIsRethrownAfterAllTasksEnd) {
  ForkJoinPool pool(2);
  std::atomic<int> ran{0};
  TaskGroup group(pool);
  for (int i = 0; i < 10; ++i) {
    // `i` is copied because the loop changes it while tasks may still be queued; `ran` can be a
    // reference because `wait` returns only after the tasks end.
    group.spawn([&, i] {
      ++ran;
      if (i == 3) throw std::runtime_error("boom");
    });
  }
  EXPECT_THROW(group.wait(), std::runtime_error);
  // The failure of one task does not cancel the others: all ten have run by the time the exception
  // comes out of `wait`.
  EXPECT_EQ(ran.load(), 10);
}

}  // namespace
}  // namespace fernwick::installations::storage
