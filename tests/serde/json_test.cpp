/*
 * Pins the JSON text of one record that mixes scalars, times, nested records, containers and a raw
 * value. every_form builds the C++ side and kEveryFormText holds the text it must give; the test
 * compares them by writing, by reading the text, by reading through a parsed Value and by writing
 * again what was read. The struct, its field table, the builder and the text belong together, so a
 * new member needs a change in all four.
 */
#include "serde/json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "serde/enum.h"
#include "serde/record.h"
#include "serde/time.h"
#include "serde/uuid.h"

namespace {

enum class Phase { Verifying, Downloading };

struct Part {
  std::string name;
  std::optional<std::string> note;
  bool operator==(const Part&) const = default;
};

// One member of every value form a record can carry.
struct Forms {
  std::string text;
  bool flag = false;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  fernwick::serde::uint128 u128 = 0;
  fernwick::serde::int128 i128 = 0;
  fernwick::serde::UtcNanos at;
  std::chrono::sys_time<std::chrono::milliseconds> at_ms;
  fernwick::serde::Uuid id;
  Phase phase = Phase::Verifying;
  Part part;
  std::vector<Part> parts;
  fernwick::serde::Value raw;
  std::map<std::string, uint32_t> sorted;
  std::unordered_map<std::string, std::vector<std::string>> unordered;
  // Both this and the next member stay empty, yet they are written differently: this one as
  // "absent":null, the other with no key at all.
  std::optional<std::string> absent;
  std::optional<std::string> skipped;
  // Compares all members, so a field that reading loses is noticed as long as every_form gives it
  // something other than its default.
  bool operator==(const Forms&) const = default;
};

}  // namespace

namespace fernwick::serde {

template <>
struct Enum<Phase> {
  static constexpr auto variants = std::array{variant(Phase::Verifying, "verifying"),
                                              variant(Phase::Downloading, "downloading")};
};

template <>
struct Record<Part> {
  static constexpr std::string_view name = "Part";
  static constexpr auto fields = std::tuple{field("name", &Part::name), field("note", &Part::note)};
};

template <>
struct Record<Forms> {
  static constexpr std::string_view name = "Forms";
  // The order here is the order of the keys in the written text, so moving an entry changes
  // kEveryFormText.
  static constexpr auto fields = std::tuple{
      field("text", &Forms::text),
      field("flag", &Forms::flag),
      field("u8", &Forms::u8),
      field("u16", &Forms::u16),
      field("u32", &Forms::u32),
      field("u64", &Forms::u64),
      field("i32", &Forms::i32),
      field("i64", &Forms::i64),
      field("u128", &Forms::u128),
      field("i128", &Forms::i128),
      field("at", &Forms::at),
      field("at_ms", &Forms::at_ms),
      field("id", &Forms::id),
      field("phase", &Forms::phase),
      field("part", &Forms::part),
      field("parts", &Forms::parts),
      field("raw", &Forms::raw),
      field("sorted", &Forms::sorted),
      field("unordered", &Forms::unordered),
      field("absent", &Forms::absent),
      field("skipped", &Forms::skipped).skip_if_absent(),
  };
};

namespace {

using namespace std::chrono;

Forms every_form() {
  Forms f;
  f.text = "tab\t quote\" \xc3\xa9 \x1f slash/ \xd0\xbf";
  f.flag = true;
  f.u8 = std::numeric_limits<uint8_t>::max();
  f.u16 = std::numeric_limits<uint16_t>::max();
  f.u32 = std::numeric_limits<uint32_t>::max();
  f.u64 = std::numeric_limits<uint64_t>::max();
  f.i32 = std::numeric_limits<int32_t>::min();
  f.i64 = std::numeric_limits<int64_t>::min();
  f.u128 = ~uint128{0};
  // Bit 127 alone, turned into a signed number, is the smallest 128-bit value, -2^127.
  f.i128 = static_cast<int128>(uint128{1} << 127);
  f.at = sys_days(2024y / May / 1) + 12h + 1us;
  // A date before 1970 has a negative count since the epoch, but its fraction must still come out
  // as .250.
  f.at_ms = sys_days(1012y / May / 1) + 250ms;
  std::string error;
  // Given in upper case and expected in lower case, so the letters are not kept as they were
  // typed.
  f.id = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E", error);
  f.phase = Phase::Downloading;
  f.part = {"p", std::nullopt};
  f.parts = {{"a", "n"}, {"b", std::nullopt}};
  // The number 1.50 must keep its last zero and the 30-digit integer its digits, which a double
  // could not hold. The keys come out sorted, "a" before "b".
  f.raw = parse_value(R"({"b":[1.50,null,"x"],"a":123456789012345678901234567890})");
  // Keys sort by byte, which puts "B" before "a".
  f.sorted = {{"b", 2}, {"B", 1}, {"a", 3}};
  // With a single key the expected text does not depend on the iteration order of an
  // unordered_map, which is unspecified.
  f.unordered = {{"pins", {"x", "y"}}};
  return f;
}

constexpr std::string_view kEveryFormText =
    R"({"text":"tab\t quote\" é \u001f slash/ п","flag":true,"u8":255,"u16":65535,)"
    R"("u32":4294967295,"u64":18446744073709551615,"i32":-2147483648,)"
    R"("i64":-9223372036854775808,"u128":340282366920938463463374607431768211455,)"
    R"("i128":-170141183460469231731687303715884105728,"at":"2024-05-01T12:00:00.000001Z",)"
    R"("at_ms":"1012-05-01T00:00:00.250Z","id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
    R"("phase":"downloading","part":{"name":"p","note":null},)"
    R"("parts":[{"name":"a","note":"n"},{"name":"b","note":null}],)"
    R"("raw":{"a":123456789012345678901234567890,"b":[1.50,null,"x"]},)"
    R"("sorted":{"B":1,"a":3,"b":2},"unordered":{"pins":["x","y"]},"absent":null})";

TEST(Json, EveryValueFormRoundTrips) {
  const Forms forms = every_form();
  EXPECT_EQ(to_json(forms), kEveryFormText);
  EXPECT_EQ(from_json<Forms>(kEveryFormText), forms);
  EXPECT_EQ(from_value<Forms>(parse_value(kEveryFormText)), forms);
  EXPECT_EQ(to_json(from_json<Forms>(to_json(forms))), kEveryFormText);
}

}  // namespace
}  // namespace fernwick::serde
