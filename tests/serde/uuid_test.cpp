/*
 * Checks that a UUID is read from several spellings and written in a single one, lower case with
 * hyphens. Malformed texts must give exact messages, with a position when read from JSON text and
 * without one when read from a parsed value.
 */
#include "serde/uuid.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/read_error.h"

namespace fernwick::serde {
namespace {

using test::read_error;
using test::value_error;

TEST(Uuid, WrittenLowerCaseHyphenated) {
  const auto id = from_json<Uuid>(R"("0F8FAD5B-D9CB-469F-A165-70867728950E")");
  EXPECT_EQ(to_json(id), R"("0f8fad5b-d9cb-469f-a165-70867728950e")");
  // No hyphens, a urn:uuid: prefix and surrounding braces are other spellings of the same id, so
  // each must compare equal to the first.
  EXPECT_EQ(from_json<Uuid>(R"("0f8fad5bd9cb469fa16570867728950e")"), id);
  EXPECT_EQ(from_json<Uuid>(R"("urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e")"), id);
  EXPECT_EQ(from_json<Uuid>(R"("{0f8fad5b-d9cb-469f-a165-70867728950e}")"), id);
}

TEST(Uuid, MalformedTexts) {
  // The messages count differently: groups from 0, so "group 4" is the fifth and last, but
  // characters from 1, so the g at the end of "0f8fad5g" is at 8.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("0f8fad5b")",
       "UUID parsing failed: invalid length: expected length 32 for simple format, found 8 at line "
       "1 column 10"},
      {R"("0f8fad5b-d9cb")",
       "UUID parsing failed: invalid group count: expected 5, found 2 at line 1 column 15"},
      {R"("0f8fad5b-d9cb-469f-a165-70867728950")",
       "UUID parsing failed: invalid group length in group 4: expected 12, found 11 at line 1 "
       "column 37"},
      {R"("0f8fad5g-d9cb-469f-a165-70867728950e")",
       "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `g` at 8 at line 1 column 38"},
      {"null", "invalid type: null, expected a formatted UUID string at line 1 column 4"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(read_error<Uuid>(input), expected) << input;
  EXPECT_EQ(value_error<Uuid>("1"), "invalid type: integer `1`, expected a formatted UUID string");
}

}  // namespace
}  // namespace fernwick::serde
