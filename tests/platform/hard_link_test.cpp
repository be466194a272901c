#include "platform/hard_link.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_error.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

class HardLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("fw-link-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "store");
    fs::create_directories(folder_ / "mods");
    source_ = folder_ / "store" / "ab12";
    target_ = folder_ / "mods" / "sodium.jar";
    std::ofstream(source_, std::ios::binary) << "blob bytes";
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::size_t entries_in_mods() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_ / "mods"), fs::directory_iterator()));
  }

  fs::path folder_;
  fs::path source_;
  fs::path target_;
};

TEST_F(HardLinkTest, LinksAndReplacesAnExistingTarget) {
  std::ofstream(target_) << "older file";
  EXPECT_EQ(hard_link_or_copy(source_, target_), LinkOutcome::kLinked);
  EXPECT_TRUE(fs::equivalent(source_, target_));
  EXPECT_EQ(read(target_), "blob bytes");
  EXPECT_EQ(entries_in_mods(), 1u);
}

TEST_F(HardLinkTest, LinkingAgainOverTheSameFileLeavesNoTemporaryName) {
  hard_link_or_copy(source_, target_);
  EXPECT_EQ(hard_link_or_copy(source_, target_), LinkOutcome::kLinked);
  EXPECT_EQ(entries_in_mods(), 1u);
  EXPECT_EQ(fs::hard_link_count(source_), 2u);
}

template <int kError>
int refuse(const fs::path&, const fs::path&) {
  return kError;
}

TEST_F(HardLinkTest, RefusedLinksFallBackToACopy) {
  const LinkFunction refusals[] = {refuse<EXDEV>, refuse<EPERM>};
  for (const auto link : refusals) {
    fs::remove(target_);
    EXPECT_EQ(hard_link_or_copy(source_, target_, link), LinkOutcome::kCopied);
    EXPECT_EQ(read(target_), "blob bytes");
    EXPECT_FALSE(fs::equivalent(source_, target_));
    EXPECT_EQ(entries_in_mods(), 1u);
  }
}

TEST_F(HardLinkTest, OtherFailuresLeaveTheTargetAlone) {
  struct Case {
    LinkFunction link;
    fs::path source;
    const char* reason;
  };
  const Case cases[] = {
      {refuse<EACCES>, source_, "Permission denied"},
      {refuse<ENOSPC>, source_, "No space left on device"},
      {nullptr, folder_ / "store" / "missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::ofstream(target_) << "keep me";
    try {
      hard_link_or_copy(c.source, target_, c.link);
      ADD_FAILURE() << "expected a failure: " << c.reason;
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.what(), "Failed to link " + target_.string() + " to " + c.source.string() +
                              ": " + c.reason);
    }
    EXPECT_EQ(read(target_), "keep me");
    EXPECT_EQ(entries_in_mods(), 1u);
  }
}

TEST_F(HardLinkTest, CopyFailureRemovesTheHalfMadeCopy) {
  try {
    hard_link_or_copy(folder_ / "store" / "missing", target_, refuse<EXDEV>);
    ADD_FAILURE() << "expected a failure";
  } catch (const PlatformError&) {
  }
  EXPECT_EQ(entries_in_mods(), 0u);
}

}  // namespace
}  // namespace fernwick::platform
