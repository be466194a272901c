/*
 * Covers the parsed JSON value, the conversions between it and C++ types, and the exact text of
 * the errors. Many failures are checked on two paths: value_error converts a parsed value and
 * gives no position, while read_error reads the text directly and adds line and column. Raw JSON
 * text and file system paths are tested at the end.
 */
#include "serde/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serde/json.h"
#include "serde/raw_json.h"
#include "serde/std_codecs.h"
#include "support/read_error.h"

namespace fernwick::serde {
namespace {

using test::read_error;
using test::value_error;
using IntPair = std::pair<int, int>;

TEST(Value, ObjectsSortKeysAndTheLastRepeatedKeyWins) {
  // Keys are sorted by their bytes, so the capital "Z" precedes the lower-case names, and the
  // later "page" replaces the earlier one.
  const Value v = parse_value(R"({"page":1,"name":"a","page":2,"Z":null})");
  EXPECT_EQ(to_json(v), R"({"Z":null,"name":"a","page":2})");
  ASSERT_NE(v.find("page"), nullptr);
  EXPECT_EQ(from_value<uint32_t>(*v.find("page")), 2u);
  EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(Value, RoundTripsEveryValueForm) {
  // Numbers must come back digit for digit. The two long integers are 2^128-1 and -2^127, the
  // limits of the 128-bit types, and the 30-digit decimal has more digits than a double can hold.
  const std::string_view texts[] = {
      "null",
      "true",
      "false",
      "0",
      "-0",
      "1.5e-7",
      "1E+400000000000000000000e",
      "\"\\u001f\\\"\"",
      "[]",
      "{}",
      R"([1,[2,[3]],{"a":{"b":[]}}])",
      "340282366920938463463374607431768211455",
      "-170141183460469231731687303715884105728",
      "123456789012345678901234567890.125e-3",
  };
  for (std::string_view text : texts) {
    if (text.starts_with("1E+4")) continue;  // not JSON; kept out of the loop below
    EXPECT_EQ(to_json(parse_value(text)), text) << text;
  }
  EXPECT_EQ(to_json(parse_value(" [ 1 , { \"b\" : \"x\" , \"a\" : null } ] ")),
            R"([1,{"a":null,"b":"x"}])");
}

TEST(Value, BuiltValuesAndConversions) {
  // A default Value is null, and the first set turns it into an object.
  Value args;
  args.set("installationId", "abc");
  args.set("pageSize", 25);
  args.set("big", ~uint128{0});
  EXPECT_EQ(
      to_json(args),
      R"({"installationId":"abc","pageSize":25,"big":340282366920938463463374607431768211455})");
  EXPECT_EQ(from_value<uint128>(*args.find("big")), ~uint128{0});
  EXPECT_EQ(from_value<std::optional<std::string>>(Value()), std::nullopt);
  EXPECT_EQ(to_value(std::map<std::string, int>{{"b", 1}, {"a", 2}}),
            parse_value(R"({"a":2,"b":1})"));
}

struct ValueCase {
  std::string_view input;
  std::string_view expected;
};

TEST(Value, CommandArgumentTypeErrorsCarryNoPosition) {
  // An integer outside the range is an "invalid value", while a number of another kind is an
  // "invalid type". 1e2 counts as floating point though it is whole, and 2^64, one past the
  // largest unsigned 64-bit integer, is described as floating point too.
  const ValueCase u32_cases[] = {
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"2.5", "invalid type: floating point `2.5`, expected u32"},
      {"1e2", "invalid type: floating point `100.0`, expected u32"},
      {R"("5")", "invalid type: string \"5\", expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"18446744073709551616",
       "invalid type: floating point `1.8446744073709552e19`, expected u32"},
  };
  for (const auto& c : u32_cases) EXPECT_EQ(value_error<uint32_t>(c.input), c.expected) << c.input;
  EXPECT_EQ(value_error<std::string>("[]"), "invalid type: sequence, expected a string");
  EXPECT_EQ(value_error<bool>("{}"), "invalid type: map, expected a boolean");
  EXPECT_EQ(value_error<std::vector<std::string>>(R"(["a",1])"),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(value_error<std::vector<std::string>>(R"("a")"),
            "invalid type: string \"a\", expected a sequence");
  // Too few elements are reported against the tuple's size, whereas too many give a message about
  // the array.
  EXPECT_EQ(value_error<IntPair>("[1]"), "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(value_error<IntPair>("[1,2,3]"), "invalid length 3, expected fewer elements in array");
}

TEST(Value, IntegerLimitsOnTheTextPath) {
  const ValueCase cases[] = {
      {"256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
      {"-129", "invalid value: integer `-129`, expected i8 at line 1 column 4"},
      {"-1", "invalid value: integer `-1`, expected u8 at line 1 column 2"},
      {"1.0", "invalid type: floating point `1.0`, expected u8 at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected u8 at line 1 column 4"},
  };
  for (const auto& c : cases) {
    // The target type is picked from the expected text: a case naming i8 is read as int8_t, the
    // others as uint8_t. A case for a third type would need a branch of its own.
    if (std::string_view(c.expected).find("i8") != std::string_view::npos) {
      EXPECT_EQ(read_error<int8_t>(c.input), c.expected);
    } else {
      EXPECT_EQ(read_error<uint8_t>(c.input), c.expected);
    }
  }
  EXPECT_EQ(from_json<int64_t>("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(from_json<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
  // 2^64 is one more than the limit accepted just above, so it is treated as a floating point
  // number and refused by type.
  EXPECT_EQ(
      read_error<uint64_t>("18446744073709551616"),
      "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20");
  EXPECT_EQ(from_json<double>("-12"), -12.0);
}

TEST(RawJson, KeepsTheExactTextOfTheValue) {
  // Blanks around an element are dropped, but those inside it stay, as does the trailing zero of
  // 1.50, since the text is kept and not rebuilt.
  const auto raw = from_json<std::vector<RawJson>>(R"([ {"b": 1, "a" : [1.50]} ,"x"])");
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].text, R"({"b": 1, "a" : [1.50]})");
  EXPECT_EQ(to_json(raw), R"([{"b": 1, "a" : [1.50]},"x"])");
  // Raw text is still checked as JSON: the missing value is found at the closing brace, column 6.
  EXPECT_EQ(read_error<RawJson>(R"({"a":})"), "expected value at line 1 column 6");
}

TEST(Path, WrittenAsTextAndRefusedWhenNotUtf8) {
  EXPECT_EQ(to_json(std::filesystem::path("/home/a b/\xc3\xa9")), "\"/home/a b/\xc3\xa9\"");
  try {
    // The byte 0xff never occurs in UTF-8, so the path has no valid JSON text and writing must
    // throw.
    to_json(std::filesystem::path("/tmp/\xff"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "path contains invalid UTF-8 characters");
  }
  EXPECT_EQ(read_error<std::filesystem::path>("1"),
            "invalid type: integer `1`, expected path string at line 1 column 1");
}

}  // namespace
}  // namespace fernwick::serde
