#include "platform/hard_link.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform_error.h"
#include "support/files.h"

namespace fernwick::platform {
namespace {

namespace fs = std::filesystem;

using test::read_file;

class HardLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "store");
    fs::create_directories(folder_ / "mods");
    std::ofstream(source_, std::ios::binary) << "blob bytes";
  }

  std::size_t entries_in_mods() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_ / "mods"), fs::directory_iterator()));
  }

  test::TempFolder temp_{"fw-link"};
  fs::path folder_ = temp_.path();
  fs::path source_ = folder_ / "store" / "ab12";
  fs::path target_ = folder_ / "mods" / "sodium.jar";
};

TEST_F(HardLinkTest, LinksAndReplacesAnExistingTarget) {
  std::ofstream(target_) << "older file";
  EXPECT_EQ(hard_link_or_copy(source_, target_), LinkOutcome::kLinked);
  EXPECT_TRUE(fs::equivalent(source_, target_));
  EXPECT_EQ(read_file(target_), "blob bytes");
  EXPECT_EQ(entries_in_mods(), 1u);
}

TEST_F(HardLinkTest, LinkingAgainOverTheSameFileLeavesNoTemporaryName) {
  hard_link_or_copy(source_, target_);
  // On POSIX, renaming one hard link over another of the same file succeeds and does nothing. A
  // temporary link renamed over the target would thus remain, giving two entries here and a link
  // count of 3 instead of 2.
  EXPECT_EQ(hard_link_or_copy(source_, target_), LinkOutcome::kLinked);
  EXPECT_EQ(entries_in_mods(), 1u);
  EXPECT_EQ(fs::hard_link_count(source_), 2u);
}

// The error number is a template argument, so each refusal is a function of its own with the
// signature that LinkFunction expects.
template <int kError>
int refuse(const fs::path&, const fs::path&) {
  return kError;
}

// The player deletes the file in the instant between the launcher's look at it and the link
// that replaces it.
fs::path g_deleted_meanwhile;
// Returns 0 or the errno value, as refuse does. The path to delete comes from the global because
// the arguments carry just the two names being linked.
int delete_target_then_link(const fs::path& existing, const fs::path& new_name) {
  fs::remove(g_deleted_meanwhile);
  return ::link(existing.c_str(), new_name.c_str()) == 0 ? 0 : errno;
}

TEST_F(HardLinkTest, OverAnExistingTargetOnlyItsNameIsReplacedAndAGoneOneStaysGone) {
  std::ofstream(target_) << "older file";
  EXPECT_EQ(hard_link_or_copy_over(source_, target_), LinkOutcome::kLinked);
  EXPECT_TRUE(fs::equivalent(source_, target_));
  EXPECT_EQ(entries_in_mods(), 1u);
  EXPECT_EQ(hard_link_or_copy_over(source_, target_), LinkOutcome::kLinked);  // linked already
  EXPECT_EQ(entries_in_mods(), 1u);

  g_deleted_meanwhile = target_;
  // The link call itself succeeds here, but the target has gone by then. The result must be
  // nullopt, and the new link must be removed, as the empty folder and the link count of 1
  // confirm.
  EXPECT_EQ(hard_link_or_copy_over(source_, target_, &delete_target_then_link), std::nullopt);
  EXPECT_FALSE(fs::exists(target_));
  EXPECT_EQ(entries_in_mods(), 0u);
  EXPECT_EQ(hard_link_or_copy_over(source_, folder_ / "mods" / "never.jar"), std::nullopt);
  EXPECT_EQ(entries_in_mods(), 0u);
  EXPECT_EQ(fs::hard_link_count(source_), 1u);
}

TEST_F(HardLinkTest, RefusedLinksFallBackToACopy) {
  // EXDEV means the names lie on different file systems, and EPERM is what Linux returns when a
  // file system has no hard links; a copy can still work in both cases.
  const LinkFunction refusals[] = {refuse<EXDEV>, refuse<EPERM>};
  for (const auto link : refusals) {
    fs::remove(target_);
    EXPECT_EQ(hard_link_or_copy(source_, target_, link), LinkOutcome::kCopied);
    EXPECT_EQ(read_file(target_), "blob bytes");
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
  // These errors must be reported and not turned into a copy. The last case passes no link
  // function and fails because its source is missing.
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
      EXPECT_EQ(e.what(), "Failed to link " + target_.string() + " to " + c.source.string() + ": " +
                              c.reason);
    }
    EXPECT_EQ(read_file(target_), "keep me");
    EXPECT_EQ(entries_in_mods(), 1u);
  }
}

TEST_F(HardLinkTest, CopyFailureRemovesTheHalfMadeCopy) {
  try {
    // The refusal with EXDEV forces the copy path, and the missing source then makes the copy fail
    // too.
    hard_link_or_copy(folder_ / "store" / "missing", target_, refuse<EXDEV>);
    ADD_FAILURE() << "expected a failure";
  } catch (const PlatformError&) {
  }
  EXPECT_EQ(entries_in_mods(), 0u);
}

}  // namespace
}  // namespace fernwick::platform
