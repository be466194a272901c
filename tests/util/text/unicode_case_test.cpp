#include "util/text/unicode_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::util::text {
namespace {

TEST(UnicodeLower, MapsWholeTextsByTheFullMapping) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Sodium EXTRA", "sodium extra"},
      {"\xD0\x9B\xD0\x93\xD0\x91\xD0\xA2", "\xD0\xBB\xD0\xB3\xD0\xB1\xD1\x82"},  // ЛГБТ
      // Full mapping: İ is i with a combining dot above, not a plain i.
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},
      // A final capital sigma becomes the final small sigma.
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
      {"", ""},
      {"a\xFF", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.input), c.expected) << c.input;
}

TEST(UnicodeAlphabetic, FollowsTheAlphabeticProperty) {
  for (const char32_t c : {U'a', U'Z', U'\u0434', U'\u00E9', U'\u3042', U'\u2160'})
    EXPECT_TRUE(is_unicode_alphabetic(c)) << static_cast<unsigned>(c);
  for (const char32_t c : {U'0', U' ', U'-', U'.', U'\u0661', U'\u2014', U'\U0001F600'})
    EXPECT_FALSE(is_unicode_alphabetic(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace fernwick::util::text
