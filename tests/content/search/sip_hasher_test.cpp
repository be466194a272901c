/*
 * Compares digests with known values and checks that the result depends only on the bytes written,
 * not on how the calls divide them.
 */
#include "content/search/sip_hasher.h"

#include <gtest/gtest.h>

namespace fernwick::content::search {
namespace {

std::uint64_t digest(std::string_view text) {
  SipHasher13 hasher;
  hasher.write(text);
  return hasher.finish();
}

TEST(SipHasher13, MatchesTheReferenceWithTheZeroKey) {
  EXPECT_EQ(digest(""), 0xd1fba762150c532cULL);
  EXPECT_EQ(digest("siphash"), 0x8264ceeccb16bcbeULL);
  EXPECT_EQ(digest("digest-sip_hash"), 0xce31007e34130c0aULL);
}

TEST(SipHasher13, PiecesFormOneMessageHoweverTheyAreCut) {
  // The eight zero bytes are what write_u64(0) adds below; they are built separately because a
  // literal would end at the first zero.
  const std::string message = "modrinth\xFFmod\xFF" + std::string(8, '\0') + "tail of the stream";
  SipHasher13 pieces;
  pieces.write("modrinth");
  pieces.write_u8(0xFF);
  pieces.write("mod\xFF");
  pieces.write_u64(0);
  pieces.write("tail of");
  pieces.write(" the stream");
  EXPECT_EQ(pieces.finish(), digest(message));
  SipHasher13 number;
  // Numbers enter lowest byte first, so 0x08 leads and 0x01 comes last.
  number.write_u64(0x0102030405060708ULL);
  EXPECT_EQ(number.finish(), digest("\x08\x07\x06\x05\x04\x03\x02\x01"));
}

}  // namespace
}  // namespace fernwick::content::search
