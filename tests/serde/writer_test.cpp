/*
 * Pins down the exact JSON text written for strings, integers, doubles and containers. Several
 * checks read the text back as well, because a double must survive the trip unchanged and an
 * ordered map must keep its order.
 */
#include "serde/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::serde {
namespace {

TEST(Writer, EscapesOnlyQuoteBackslashAndControlCharacters) {
  EXPECT_EQ(to_json(std::string("\t\"\xc3\xa9\x1f")), R"("\t\"é\u001f")");
  EXPECT_EQ(to_json(std::string("a/b\\c\b\f\n\r\x01\x7f")), "\"a/b\\\\c\\b\\f\\n\\r\\u0001\x7f\"");
  EXPECT_EQ(to_json(std::string("\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")),
            "\"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\"");
  EXPECT_EQ(to_json(std::string(1, '\0')), R"("\u0000")");
}

TEST(Writer, IntegersOfEveryWidth) {
  EXPECT_EQ(to_json(uint8_t{255}), "255");
  EXPECT_EQ(to_json(int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(to_json(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(to_json(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(to_json(~uint128{0}), "340282366920938463463374607431768211455");
  // The bit is shifted as unsigned and then converted, which gives the smallest int128, -2^127.
  EXPECT_EQ(to_json(static_cast<int128>(uint128{1} << 127)),
            "-170141183460469231731687303715884105728");
}

TEST(Writer, DoublesInShortestRoundTripForm) {
  // The form depends on size: 1e15 is written out in full with ".0" while 1e16 takes an exponent,
  // and 0.00001 is written out while 1.5e-7 is not. NaN and infinity have no JSON number and
  // become null.
  const std::pair<double, std::string_view> cases[] = {
      {1.0, "1.0"},         {0.1, "0.1"},
      {-2.5, "-2.5"},       {1e15, "1000000000000000.0"},
      {1e16, "1e16"},       {1.5e-7, "1.5e-7"},
      {0.00001, "0.00001"}, {123456.789, "123456.789"},
      {-0.0, "-0.0"},       {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},   {std::nan(""), "null"},
      {INFINITY, "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(to_json(value), text) << text;
  // Every printed double reads back to the same bits.
  for (double v : {0.1, 1.0 / 3, 2.0e-300, 6.02214076e23, 9007199254740993.0}) {
    // 9007199254740993 is 2^53+1, which a double can't hold, so the literal is already rounded to
    // 2^53; the trip has to preserve that rounded value.
    EXPECT_EQ(from_json<double>(to_json(v)), v);
  }
}

TEST(Writer, ContainersAndMaps) {
  EXPECT_EQ(to_json(std::vector<uint32_t>{}), "[]");
  EXPECT_EQ(to_json(std::vector<std::string>{"a", "b"}), R"(["a","b"])");
  // std::map sorts by bytes, so "B" is written before the lower-case keys, unlike the OrderedMap
  // below, which keeps the order of insertion.
  const std::map<std::string, bool> features{
      {"is_quick_play", true}, {"has_custom_resolution", false}, {"B", true}};
  EXPECT_EQ(to_json(features), R"({"B":true,"has_custom_resolution":false,"is_quick_play":true})");
  OrderedMap<uint32_t> ordered;
  ordered["z"] = 1;
  ordered["a"] = 2;
  EXPECT_EQ(to_json(ordered), R"({"z":1,"a":2})");
  EXPECT_EQ(to_json(std::pair<std::string, std::string>{"id", "Running"}), R"(["id","Running"])");
}

// An ordered map read back keeps the order of the text; a repeated key keeps its first place and
// its last value, on both reading paths.
TEST(Writer, OrderedMapKeepsTheOrderItWasReadIn) {
  const std::string_view text = R"({"z":1,"a":2,"z":3,"m":4})";
  EXPECT_EQ(to_json(from_json<OrderedMap<uint32_t>>(text)), R"({"z":3,"a":2,"m":4})");
  // The object is built by hand because parse_value would sort the keys and merge the repeated
  // "z", leaving nothing to test.
  Value unsorted(Value::Object{{"z", 1}, {"a", 2}, {"z", 3}});
  EXPECT_EQ(to_json(from_value<OrderedMap<uint32_t>>(unsorted)), R"({"z":3,"a":2})");
}

}  // namespace
}  // namespace fernwick::serde
