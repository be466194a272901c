#include "serde/same_text.h"

#include <gtest/gtest.h>

#include <string>

namespace fernwick::serde::detail {
namespace {

// Every length up to a few words, with a difference at every place, against plain equality.
TEST(SameText, AgreesWithEqualityForEveryLengthAndPlaceOfADifference) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string a(n, 'k');
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<char>('a' + i % 26);
    const std::string same = a;
    EXPECT_TRUE(same_text(a, same)) << n;
    EXPECT_FALSE(same_text(a, a + "x")) << n;
    EXPECT_FALSE(same_text(a + "x", a)) << n;
    for (size_t i = 0; i < n; ++i) {
      std::string other = a;
      other[i] = static_cast<char>(other[i] ^ 0x80);
      EXPECT_FALSE(same_text(a, other)) << n << " differing at " << i;
      EXPECT_FALSE(same_text(other, a)) << n << " differing at " << i;
    }
  }
  // Views into the middle of a longer text compare only their own bytes.
  const std::string text = "xxabcdefghijyy";
  EXPECT_TRUE(same_text(std::string_view(text).substr(2, 10), "abcdefghij"));
}

}  // namespace
}  // namespace fernwick::serde::detail
