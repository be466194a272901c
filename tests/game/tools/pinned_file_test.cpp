/*
 * Checks the pin comparison on bytes in memory and on a file, using one short text and its known
 * digest. Both forms have to refuse an empty pin, and a missing file gives no digest and no match.
 */
#include "game/tools/pinned_file.h"

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "support/files.h"

namespace fernwick::game::tools {
namespace {

TEST(PinnedFileTest, OnlyThePinnedBytesMatchAndAnEmptyPinTrustsNothing) {
  // The well-known digest of "abc".
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  // Tests the hash function against a fixed value first, as the checks below rely on it.
  EXPECT_EQ(net::http::sha256_hex("abc"), abc);
  EXPECT_TRUE(matches_pin("abc", {"u", abc}));
  EXPECT_FALSE(matches_pin("abd", {"u", abc}));
  EXPECT_FALSE(matches_pin("abc", {"u", ""}));

  test::TempFolder folder;
  test::write_file(folder / "f", "abc");
  EXPECT_EQ(file_sha256(folder / "f"), abc);
  EXPECT_TRUE(file_matches_pin(folder / "f", {"u", abc}));
  EXPECT_FALSE(file_matches_pin(folder / "f", {"u", ""}));
  EXPECT_FALSE(file_matches_pin(folder / "missing", {"u", abc}));
  EXPECT_EQ(file_sha256(folder / "missing"), std::nullopt);
}

}  // namespace
}  // namespace fernwick::game::tools
