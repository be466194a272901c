#include "platform/file_read.h"

#include <sys/stat.h>

#include <filesystem>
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

}  // namespace
}  // namespace fernwick::platform
