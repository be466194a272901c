/*
 * Checks percent-encoding and decoding, both of which work on bytes and not on characters.
 */
#include "util/text/percent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::util::text {
namespace {

TEST(UrlEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(url_encode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(url_encode("My Clip.MP4"), "My%20Clip.MP4");
  // Each two-byte Cyrillic letter gives two escapes: \xD0\x9C becomes %D0%9C.
  EXPECT_EQ(url_encode("\xD0\x9C\xD0\xBE\xD0\xB9 \xD1\x84\xD0\xBE\xD0\xBD.png"),
            "%D0%9C%D0%BE%D0%B9%20%D1%84%D0%BE%D0%BD.png");
  EXPECT_EQ(url_encode("a/b?c=d&e+f%"), "a%2Fb%3Fc%3Dd%26e%2Bf%25");
}

TEST(PercentDecode, DecodesOnlyCompleteHexPairs) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // A broken escape stays as spelled and decoding goes on after it, so "%zz%41" gives "%zzA". A
  // plus is not turned into a space.
  const std::vector<Case> cases = {
      {"My%20Clip.MP4", "My Clip.MP4"},
      {"%2e%2E%2fcommon.json", "../common.json"},
      {"a+b", "a+b"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"x%00y", std::string("x\0y", 3)},
      {"%FF", "\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace fernwick::util::text
