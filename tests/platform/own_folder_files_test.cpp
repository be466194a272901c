/*
 * Checks which entries are removed from a folder when a predicate picks them by name, and what is
 * answered for each. The tests build real trees with files, subfolders and links, run the removal,
 * then compare both the answered paths and what is left on disk. Links matter at two levels: as
 * entries inside the folder and as the folder itself.
 */
#include "platform/own_folder_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/files.h"
#include "support/immutable_flag.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

// Matches by prefix, so subfolders and links can be given matching names too; whatever survives
// with such a name was spared for its type, not its name.
bool doomed(std::string_view name) { return name.starts_with("doomed"); }

// Lists one level only and does not follow links, so a dangling link still shows up under its own
// name.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Also expects every removal to have succeeded, so it does not suit a case where an error is
// wanted. The set makes the comparison independent of directory order.
std::set<std::string> removed_names(const std::vector<FileRemoval>& removals) {
  std::set<std::string> names;
  for (const auto& removal : removals) {
    EXPECT_FALSE(removal.error) << removal.path << ": " << removal.error.message();
    names.insert(removal.path.filename());
  }
  return names;
}

// Only the folder's own regular files go: nothing a link leads to, nothing below the folder.
TEST(OwnFolderFilesTest, OnlyTheFoldersOwnChosenFilesGo) {
  test::TempFolder temp;
  const fs::path own = temp / "game" / "mods";
  const fs::path elsewhere = temp / "elsewhere";
  test::write_file(own / "doomed-1", "x");
  test::write_file(own / "doomed-2", "x");
  test::write_file(own / "kept", "x");
  test::write_file(own / "sub" / "doomed-below", "x");
  fs::create_directories(own / "doomed-folder");
  test::write_file(elsewhere / "doomed-there", "someone else's");
  fs::create_symlink(elsewhere / "doomed-there", own / "doomed-link");
  // The target never exists, so a check that follows the link would find nothing, while the link
  // itself is still an entry that must stay.
  fs::create_symlink(own / "missing", own / "doomed-dangling");

  const auto removals = remove_own_folder_files(own, doomed);
  EXPECT_EQ(removed_names(removals), (std::set<std::string>{"doomed-1", "doomed-2"}));
  // The answered paths are built on the folder as it was passed in.
  for (const auto& removal : removals) EXPECT_EQ(removal.path.parent_path(), own);
  EXPECT_EQ(names_in(own), (std::set<std::string>{"kept", "sub", "doomed-folder", "doomed-link",
                                                  "doomed-dangling"}));
  EXPECT_TRUE(fs::exists(own / "sub" / "doomed-below"));
  EXPECT_EQ(test::read_file(elsewhere / "doomed-there"), "someone else's");
}

// A folder that is a link (to a folder shared with other installations or programs) is left
// alone, whether the link is the folder's own name or a link to a link.
TEST(OwnFolderFilesTest, AFolderThatIsALinkIsLeftAlone) {
  test::TempFolder temp;
  const fs::path shared = temp / "shared";
  test::write_file(shared / "doomed", "shared");
  fs::create_directories(temp / "game");
  fs::create_directory_symlink(shared, temp / "game" / "resourcepacks");
  // A link to a link: twice leads to resourcepacks, which leads to shared.
  fs::create_directory_symlink(temp / "game" / "resourcepacks", temp / "game" / "twice");

  EXPECT_TRUE(remove_own_folder_files(temp / "game" / "resourcepacks", doomed).empty());
  EXPECT_TRUE(remove_own_folder_files(temp / "game" / "twice", doomed).empty());
  // A missing folder, like the plain file below, gives an empty answer rather than an error entry.
  EXPECT_TRUE(remove_own_folder_files(temp / "game" / "missing", doomed).empty());
  test::write_file(temp / "game" / "a-file", "x");
  EXPECT_TRUE(remove_own_folder_files(temp / "game" / "a-file", doomed).empty());
  EXPECT_EQ(test::read_file(shared / "doomed"), "shared");
  // The folders above are taken as they are: the shared folder reached as itself is its own.
  EXPECT_EQ(removed_names(remove_own_folder_files(shared, doomed)),
            (std::set<std::string>{"doomed"}));
}

TEST(OwnFolderFilesTest, AFileThatCannotBeRemovedIsAnsweredWithItsError) {
  test::TempFolder temp;
  const fs::path own = temp / "mods";
  test::write_file(own / "doomed", "x");
  // Removing a file changes its folder, so the flag goes on the folder, not the file. Unlike
  // permission bits, it stops root as well. Declared after temp, it is destroyed before the
  // temporary folder is.
  test::ImmutableFlag flag(own);
  if (!flag.held()) GTEST_SKIP() << "the file system cannot make the folder immutable";
  const auto removals = remove_own_folder_files(own, doomed);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].path, own / "doomed");
  // Linux reports EPERM for an immutable folder; missing write permission would be EACCES, which
  // is permission_denied and would not match.
  EXPECT_EQ(removals[0].error, std::errc::operation_not_permitted);
  EXPECT_TRUE(fs::exists(own / "doomed"));
}

}  // namespace
}  // namespace fernwick::platform
