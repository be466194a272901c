#include "platform/file_flush.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_error.h"
#include "support/files.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

// A pass of many files and folders, as a pack install hands over, with at most one bad path.
struct FlushCase {
  const char* name;
  const char* bad_file;    // relative to the folder, or nullptr
  const char* bad_folder;  // relative to the folder, or nullptr
  const char* reason;      // in the failure text, or nullptr for none
};

// Below 32 paths each file is flushed by itself; from there on the file system's pass is one.
class FileFlushTest : public ::testing::TestWithParam<std::tuple<FlushCase, int>> {
 protected:
  void SetUp() override {
    for (const auto* sub : {"mods", "store/ab"}) fs::create_directories(folder_ / sub);
    for (int i = 0; i < files(); ++i) {
      const auto file = folder_ / (i % 2 ? "mods" : "store/ab") / ("f" + std::to_string(i));
      std::ofstream(file, std::ios::binary) << "bytes of " << i;
      start_write_back(file);
      files_.push_back(file);
    }
    folders_ = {folder_ / "mods", folder_ / "store/ab", folder_ / "store"};
    fs::create_symlink(files_.front(), folder_ / "link.jar");
  }

  static int files() { return std::get<1>(GetParam()); }

  test::TempFolder temp_{"fw-flush"};
  fs::path folder_ = temp_.path();
  std::vector<fs::path> files_;
  std::vector<fs::path> folders_;
};

TEST_P(FileFlushTest, NamesTheFirstBadPathAndFlushesTheRest) {
  const auto& c = std::get<0>(GetParam());
  std::optional<fs::path> bad;
  if (c.bad_file) files_.insert(files_.begin() + 7, *(bad = folder_ / c.bad_file));
  if (c.bad_folder) folders_.insert(folders_.begin() + 1, *(bad = folder_ / c.bad_folder));
  try {
    flush_files(files_, folders_);
    EXPECT_FALSE(c.reason) << "no failure for " << c.name;
  } catch (const PlatformError& e) {
    ASSERT_TRUE(c.reason) << e.what();
    EXPECT_EQ(std::string(e.what()), "Failed to flush " + bad->string() + ": " + c.reason);
  }
  std::ifstream last(files_.back(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(last), {}),
            "bytes of " + std::to_string(files() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Passes, FileFlushTest,
    ::testing::Combine(
        ::testing::Values(
            FlushCase{"all good", nullptr, nullptr, nullptr},
            FlushCase{"a file gone", "mods/gone.jar", nullptr, "No such file or directory"},
            FlushCase{"a linked file", "link.jar", nullptr, "Too many levels of symbolic links"},
            FlushCase{"a folder gone", nullptr, "config", "No such file or directory"},
            FlushCase{"a file as a folder", nullptr, "mods/f1", "Not a directory"}),
        ::testing::Values(8, 40)),
    [](const auto& info) {
      std::string name = std::get<0>(info.param).name + std::string(" of ") +
                         std::to_string(std::get<1>(info.param));
      for (auto& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace
}  // namespace fernwick::platform
