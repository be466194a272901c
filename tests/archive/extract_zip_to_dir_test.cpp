/*
 * Unpacks ZIP archives into a folder and checks the result on disk, first for a mixed set of
 * entries, then for input that has to fail. The fixture builds an archive as a file, reads back
 * its bytes and deletes it, since the extractor takes bytes and not a path. One test compares the
 * tree below the target; the other checks that a failure leaves the disk as it was.
 */
#include "archive/extract_zip_to_dir.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::archive {
namespace {

namespace fs = std::filesystem;
using test::ZipMember;
using Kind = ZipMember::Kind;

// Every path below `root` with the bytes of files ("/" for folders).
std::map<std::string, std::string> contents_by_path(const fs::path& root) {
  // The map sorts by path, so the unspecified order of the directory iterator cannot affect a
  // comparison.
  std::map<std::string, std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // generic_string writes forward slashes, so expected paths read the same on each platform.
    found[fs::relative(item.path(), root).generic_string()] =
        item.is_directory() ? "/" : test::read_file(item.path());
  }
  return found;
}

class ExtractZipToDirTest : public ::testing::Test {
 protected:
  std::string zip_of(const std::vector<ZipMember>& members) {
    const auto path = sandbox_ / "made.zip";
    test::write_zip(path, members);
    auto bytes = test::read_file(path);
    // Removed before the call under test, so no made.zip is left in the sandbox while the
    // extractor runs.
    fs::remove(path);
    return bytes;
  }

  // target_ is built from sandbox_, so sandbox_ has to be declared first. The target is not
  // created here, which lets a test check that a failed call did not create it either.
  test::TempFolder sandbox_{"unzip"};
  fs::path target_ = sandbox_ / "tools";
};

TEST_F(ExtractZipToDirTest, KeepsTheTreeReplacesFilesAndSkipsEntriesThatLeaveTheFolder) {
  // tool/lib/a.jar exists before the call, so the entry of that name has to overwrite it.
  test::write_file(target_ / "tool" / "lib" / "a.jar", "old jar");
  const auto bytes = zip_of({{"tool/", "", Kind::Directory},
                             {"tool/bin/run.exe", "run"},
                             {"tool/lib/a.jar", "new jar"},
                             {"tool/empty/", "", Kind::Directory},
                             {"../evil.txt", "x"},
                             {"/abs/evil.txt", "x"},
                             {"tool/link", "/etc", Kind::Symlink},
                             {"tool/deep/no/folder/entry.txt", "deep"}});

  const auto done = extract_zip_to_dir(bytes, target_);

  ASSERT_TRUE(done) << done.error().what();
  // The match is exact, so a tool/link or an abs folder below the target would fail it. tool/bin
  // and tool/deep/no/folder have no entry of their own and must come from the file paths.
  EXPECT_EQ(contents_by_path(target_), (std::map<std::string, std::string>{
                                           {"tool", "/"},
                                           {"tool/bin", "/"},
                                           {"tool/bin/run.exe", "run"},
                                           {"tool/deep", "/"},
                                           {"tool/deep/no", "/"},
                                           {"tool/deep/no/folder", "/"},
                                           {"tool/deep/no/folder/entry.txt", "deep"},
                                           {"tool/empty", "/"},
                                           {"tool/lib", "/"},
                                           {"tool/lib/a.jar", "new jar"},
                                       }));
  // Seen from sandbox_/tools, ../evil.txt would land here, outside the tree compared above.
  EXPECT_FALSE(fs::exists(sandbox_ / "evil.txt"));
}

TEST_F(ExtractZipToDirTest, ErrorsAnswerBeforeOrWhereTheyHappen) {
  // A temporary folder of the test's own, to see that the spilled copy of the bytes goes.
  const auto spill = sandbox_ / "tmp";
  // is_empty at the end throws for a path that does not exist, so the folder is made up front.
  fs::create_directories(spill);
  ::setenv("TMPDIR", spill.c_str(), 1);
  // Bytes that are no ZIP archive: the reader's error, and nothing is written.
  const auto not_zip = extract_zip_to_dir("this is no archive", target_);
  ASSERT_FALSE(not_zip);
  EXPECT_NE(std::string(not_zip.error().what()), "");
  EXPECT_FALSE(fs::exists(target_));
  const auto empty = extract_zip_to_dir("", target_);
  EXPECT_FALSE(empty);
  EXPECT_FALSE(fs::exists(target_));

  // A file where a folder must go: the write error names the place.
  test::write_file(target_ / "tool", "a file, not a folder");
  const auto blocked = extract_zip_to_dir(zip_of({{"tool/bin/run.exe", "run"}}), target_);
  ASSERT_FALSE(blocked);
  EXPECT_NE(std::string(blocked.error().what()).find("tool"), std::string::npos)
      << blocked.error().what();
  EXPECT_EQ(test::read_file(target_ / "tool"), "a file, not a folder");

  // The spilled copy of the bytes never stays in the temporary folder.
  EXPECT_TRUE(fs::is_empty(spill));
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace fernwick::archive
