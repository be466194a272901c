/*
 * Unpacks LZMA files into a temporary folder and checks both outcomes. On success the target holds
 * bytes of the stated SHA-1 and size; on failure it keeps its earlier content. Either way the
 * java.unpacking file next to it is gone afterwards. The digest and the size passed in describe
 * the unpacked data, not the packed file.
 */
#include "game/java/lzma_file.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSample = FERNWICK_TEST_DATA "/data/sample.lzma";
constexpr const char* kSampleSha1 = "cabf1f7ebf51678dbe4cbfc8e58b8516ebbaeb2e";
constexpr std::uint64_t kSampleSize = 740;

TEST(LzmaFileTest, UnpacksAndChecksTheBytesBeforeReplacingTheTarget) {
  fernwick::test::TempFolder temp;
  const auto target = temp / "java";
  ASSERT_TRUE(unpack_lzma_file(kSample, target, kSampleSha1, kSampleSize).has_value());
  // A digest published in capitals names the same bytes.
  ASSERT_TRUE(unpack_lzma_file(kSample, temp / "java-again",
                               "CABF1F7EBF51678DBE4CBFC8E58B8516EBBAEB2E", kSampleSize)
                  .has_value());
  const auto text = fernwick::test::read_file(target);
  EXPECT_EQ(text.size(), kSampleSize);
  EXPECT_TRUE(text.starts_with("#!/bin/sh\necho unpacked runtime file\n"));
  EXPECT_FALSE(fs::exists(temp / "java.unpacking"));
}

// A few kilobytes that unpack to 16 MiB of zeros: the manifest's size of the unpacked file bounds
// what is written, so that a small packed file cannot fill the disk before its digest is checked.
TEST(LzmaFileTest, UnpackingStopsOnceTheDataOutgrowsItsSize) {
  fernwick::test::TempFolder temp;
  const auto target = temp / "java";
  fernwick::test::write_file(target, "kept");
  // The sample's digest does not belong to these zeros either, so the check on the message below
  // is what proves that the size limit of 740 ended the run.
  const auto unpacked = unpack_lzma_file(FERNWICK_TEST_DATA "/data/zeros-16mib.lzma", target,
                                         kSampleSha1, kSampleSize);
  ASSERT_FALSE(unpacked.has_value());
  EXPECT_NE(unpacked.error().find("larger than 740 bytes"), std::string::npos) << unpacked.error();
  EXPECT_EQ(fernwick::test::read_file(target), "kept");
  EXPECT_FALSE(fs::exists(temp / "java.unpacking"));
}

TEST(LzmaFileTest, BrokenOrMismatchingDataLeavesTheTargetAlone) {
  fernwick::test::TempFolder temp;
  const auto packed = fernwick::test::read_file(kSample);
  // Only the front half is kept: the file starts as real LZMA data and ends too early, unlike
  // plain.lzma, which never was any.
  fernwick::test::write_file(temp / "cut.lzma", packed.substr(0, packed.size() / 2));
  fernwick::test::write_file(temp / "plain.lzma", "not compressed at all");
  struct Case {
    const char* label;
    fs::path packed;
    std::string sha1;
    std::uint64_t size;
  };
  // Each row spoils one thing. The size row asks for 741 bytes where the data unpacks to 740, so
  // the size must match exactly and is more than an upper limit.
  const Case cases[] = {
      {"cut short", temp / "cut.lzma", kSampleSha1, kSampleSize},
      {"not LZMA", temp / "plain.lzma", kSampleSha1, kSampleSize},
      {"other digest", kSample, std::string(40, '0'), kSampleSize},
      {"other size", kSample, kSampleSha1, kSampleSize + 1},
      {"missing", temp / "missing.lzma", kSampleSha1, kSampleSize},
  };
  for (const auto& c : cases) {
    const auto target = temp / "java";
    // Written anew in each round, so a row that damaged the target cannot spoil the check of the
    // next.
    fernwick::test::write_file(target, "previous");
    const auto unpacked = unpack_lzma_file(c.packed, target, c.sha1, c.size);
    EXPECT_FALSE(unpacked.has_value()) << c.label;
    EXPECT_EQ(fernwick::test::read_file(target), "previous") << c.label;
    EXPECT_FALSE(fs::exists(temp / "java.unpacking")) << c.label;
  }
}

}  // namespace
}  // namespace fernwick::game::java
