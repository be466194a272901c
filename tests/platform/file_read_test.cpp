#include "platform/file_read.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

// What stands where a file is expected answers an error at once: a pipe would wait for a
// writer and a device like /dev/zero would never end.
TEST(ReadFileBytes, AnswersTheBytesOfAFileAndAnErrorForAnythingElse) {
  test::TempFolder temp;
  test::write_file(temp / "file.json", "{\"a\":1}");
  ASSERT_EQ(::mkfifo((temp / "pipe.json").c_str(), 0600), 0);
  fs::create_directories(temp / "folder.json");
  fs::create_symlink("file.json", temp / "link.json");

  EXPECT_EQ(read_file_bytes(temp / "file.json").value_or("(error)"), "{\"a\":1}");
  EXPECT_EQ(read_file_bytes(temp / "link.json").value_or("(error)"), "{\"a\":1}");
  const struct {
    fs::path path;
    std::string error;
  } refused[] = {
      {temp / "missing.json", "No such file or directory"},
      {temp / "folder.json", "Is a directory"},
      {"/dev/null", "Invalid argument"},
      {temp / "pipe.json", "Invalid argument"},
  };
  for (const auto& c : refused) {
    const auto read = read_file_bytes(c.path);
    ASSERT_FALSE(read.has_value()) << c.path;
    EXPECT_EQ(read.error().message(), c.error) << c.path;
  }
}

TEST(ReadFileBytes, AFileOverTheLimitIsRefusedUnread) {
  test::TempFolder temp;
  test::write_file(temp / "ten", std::string(10, 'x'));
  // Sparse: a 2 GiB file that takes no room, refused from its size alone.
  {
    std::ofstream(temp / "huge").put('\0');
    fs::resize_file(temp / "huge", std::uint64_t{2} << 30);
  }
  EXPECT_EQ(read_file_bytes(temp / "ten", 10).value_or("(error)"), std::string(10, 'x'));
  for (const auto& [path, limit] : {std::pair{temp / "ten", 9}, std::pair{temp / "huge", 4096}}) {
    const auto read = read_file_bytes(path, limit);
    ASSERT_FALSE(read.has_value()) << path;
    EXPECT_EQ(read.error().message(), "File too large") << path;
  }
  EXPECT_EQ(read_file_bytes("/dev/zero", 4096).error().message(), "Invalid argument");
  fs::create_directories(temp / "folder");
  EXPECT_EQ(read_file_bytes(temp / "folder", 1).error().message(), "Is a directory");
}

}  // namespace
}  // namespace fernwick::platform
