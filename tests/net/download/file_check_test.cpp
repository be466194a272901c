/*
 * Checks the two questions asked of the disk before anything is fetched: whether a job's file is
 * already in place, and whether the folder for a file exists. file_in_place answers with a
 * verification status, or with nullopt when the file has to be fetched. FolderPresence remembers
 * its answer for each folder, so one object serves one check and later changes on disk stay unseen
 * by it.
 */
#include "net/download/file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "net/http/sha1.h"
#include "support/files.h"

namespace fernwick::net::download {
namespace {

namespace fs = std::filesystem;

// What a player's disk may hold where a file goes: the pre-check takes only a whole regular
// file (or a link to one) as in place.
TEST(FileInPlace, TakesOnlyAWholeRegularFile) {
  test::TempFolder root("in-place");
  const std::string body = "library bytes";
  const std::string sha1 = net::http::sha1_hex(body);
  test::write_file(root / "whole.jar", body);
  test::write_file(root / "short.jar", "library");
  test::write_file(root / "empty.jar", "");
  fs::create_directories(root / "folder.jar");
  fs::create_symlink(root / "whole.jar", root / "link.jar");
  // The link itself exists but its target does not, so the check has to follow links to tell this
  // from a usable file.
  fs::create_symlink(root / "missing.jar", root / "dangling.jar");
  fs::create_symlink(root / "folder.jar", root / "folder-link.jar");
  struct Case {
    std::string name;
    std::string sha1;
    std::uint64_t size;
    std::optional<VerificationStatus> expected;
  };
  // "library bytes" is 13 bytes and short.jar holds 7, so size rules it out. An empty file is
  // refused even where the job gives size 0.
  const Case cases[] = {
      {"whole.jar", sha1, body.size(), VerificationStatus::Ok},
      {"whole.jar", "", body.size(), VerificationStatus::Unverified},
      {"whole.jar", "", 0, VerificationStatus::Unverified},
      {"whole.jar", std::string(40, '0'), body.size(), std::nullopt},
      {"short.jar", sha1, body.size(), std::nullopt},
      {"empty.jar", "", 0, std::nullopt},
      {"absent.jar", "", 0, std::nullopt},
      {"folder.jar", "", 0, std::nullopt},
      {"link.jar", sha1, body.size(), VerificationStatus::Ok},
      {"dangling.jar", "", 0, std::nullopt},
      {"folder-link.jar", "", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const DownloadJob job{"http://127.0.0.1:1/x", root / c.name, c.sha1, c.size};
    EXPECT_EQ(file_in_place(job), c.expected) << c.name << " sha1=" << c.sha1 << " size=" << c.size;
  }
}

TEST(FolderPresence, LooksAtEachFolderOnceForAWholeCheck) {
  test::TempFolder root("folders");
  fs::create_directories(root / "here");
  test::write_file(root / "file", "x");
  fs::create_directory_symlink(root / "here", root / "link");
  FolderPresence folders;
  // The question is about the parent folder: a.jar itself is never created, and the answer is
  // still true.
  EXPECT_TRUE(folders.holds(root / "here" / "a.jar"));
  EXPECT_TRUE(folders.holds(root / "link" / "a.jar"));
  EXPECT_FALSE(folders.holds(root / "gone" / "a.jar"));
  // The parent exists but is a regular file, so existence alone is not enough.
  EXPECT_FALSE(folders.holds(root / "file" / "a.jar"));
  EXPECT_TRUE(folders.holds("/a.jar"));
  // A bare name has an empty parent path, which counts as present instead of being looked up.
  EXPECT_TRUE(folders.holds("a.jar"));
  // Known for the rest of the check: a folder made meanwhile is not looked at again.
  fs::create_directories(root / "gone");
  // The file name is new but the folder is not, so the earlier answer for "gone" is reused.
  EXPECT_FALSE(folders.holds(root / "gone" / "b.jar"));
}

}  // namespace
}  // namespace fernwick::net::download
