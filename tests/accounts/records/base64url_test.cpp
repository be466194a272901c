/*
 * Checks unpadded base64url in both directions, and the version and variant digits of random
 * UUIDs.
 */
#include "accounts/records/base64url.h"

#include <gtest/gtest.h>

#include "accounts/records/random_values.h"

namespace fernwick::accounts::records {
namespace {

TEST(Base64UrlTest, EncodesAndDecodesTheRfcVectorsWithoutPadding) {
  // The lengths cover every remainder modulo 3. The bytes fb ff split into the values 62, 63 and
  // 60, which gives "-_8" and covers both characters that differ from plain base64.
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"\xfb\xff", "-_8"}};
  for (const auto& [raw, text] : vectors) {
    EXPECT_EQ(base64url(raw), text);
    EXPECT_EQ(decode_base64url(text), std::string(raw));
  }
  // Refused are padding, a lone character (6 bits cannot fill a byte) and the plain base64
  // characters "+" and "/".
  for (const char* bad : {"Zg==", "Z", "Zm9v+", "a/b"})
    EXPECT_FALSE(decode_base64url(bad).has_value()) << bad;
}

TEST(Base64UrlTest, RandomUuidsAreVersionFourAndDiffer) {
  const auto a = random_uuid();
  const auto b = random_uuid();
  EXPECT_NE(a, b);
  // In the dashed form, index 14 is the version digit and index 19 the variant digit, which must
  // be 8, 9, a or b.
  EXPECT_EQ(a.to_string()[14], '4');
  EXPECT_NE(std::string_view("89ab").find(a.to_string()[19]), std::string_view::npos);
}

}  // namespace
}  // namespace fernwick::accounts::records
