/*
 * Holds the strict Base64 decoder to canonical text: complete padding, no foreign symbols, no
 * stray bits. One helper turns both results into a string, the decoded bytes behind "ok:" or the
 * error's text, and two tables list what is taken and what is refused.
 */
#include "skins/mojang/base64_strict.h"

#include <gtest/gtest.h>

namespace fernwick::skins::mojang {
namespace {

std::string outcome(std::string_view text) {
  try {
    return "ok:" + decode_base64_strict(text);
  } catch (const Base64Error& error) {
    return error.what();
  }
}

TEST(DecodeBase64Strict, CanonicalTextDecodes) {
  // The row "+/+/" covers the last two symbols: 62, 63, 62, 63 join to the bytes FB FF BF.
  const struct {
    std::string_view text;
    std::string bytes;
  } cases[] = {{"", ""},
               {"QQ==", "A"},
               {"QUI=", "AB"},
               {"QUJD", "ABC"},
               {"QUJDRA==", "ABCD"},
               {"eyJhIjoxfQ==", R"({"a":1})"},
               {"+/+/", "\xfb\xff\xbf"},
               {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", std::string(30, '\0')}};
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), "ok:" + c.bytes) << c.text;
}

// The four texts, with the offsets and byte values they name.
TEST(DecodeBase64Strict, NamesEveryFaultWithItsPlace) {
  // A foreign symbol is named ahead of a bad length: "QUJDR" and "QUJD" with a line feed both have
  // five characters, but the second reports symbol 10. In "QR==" the R stands for 17, binary
  // 010001, whose low four bits belong to no byte and must be zero.
  const struct {
    std::string_view text;
    std::string error;
  } cases[] = {
      {"QQ", "Invalid padding"},
      {"QUI", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUJDRA", "Invalid padding"},
      {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},
      {"QUJD\n", "Invalid symbol 10, offset 4."},
      {"QU JD", "Invalid symbol 32, offset 2."},
      {"QU=D", "Invalid symbol 61, offset 2."},
      {"====", "Invalid symbol 61, offset 0."},
      {"Q===", "Invalid symbol 61, offset 1."},
      {"QUJD====", "Invalid symbol 61, offset 4."},
      {"QQ==QUJD", "Invalid symbol 61, offset 2."},
      {"QUJD=", "Invalid symbol 61, offset 4."},
      {"eyJh-IjoxfQ==", "Invalid symbol 45, offset 4."},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.error) << c.text;
}

}  // namespace
}  // namespace fernwick::skins::mojang
