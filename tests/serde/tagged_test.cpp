/*
 * Checks how variants go to and from JSON in two styles: with a tag that names the alternative,
 * and without one, by trying the alternatives in order. Small structs serve as alternatives, and
 * the Record, Tagged and Untagged specializations tell the codecs their names, fields and tags.
 * Those specializations come before the tests because a template has to be specialized before its
 * first use. read_error reads JSON text, while value_error reads an already parsed value, so
 * messages from the latter carry no line and column.
 */
#include "serde/tagged.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "serde/json.h"
#include "serde/string_or_list.h"
#include "support/read_error.h"

namespace {

struct FreeProfile {
  std::string username;
  int64_t played_time = 0;
  std::optional<std::string> last_played;
  bool operator==(const FreeProfile&) const = default;
};

struct ProductProfile {
  std::string username;
  std::optional<std::string> email;
  bool operator==(const ProductProfile&) const = default;
};

using AnyProfile = std::variant<ProductProfile, FreeProfile>;

struct Disconnected {
  bool operator==(const Disconnected&) const = default;
};
struct Connected {
  uint32_t players = 0;
  bool operator==(const Connected&) const = default;
};
// A type of its own derived from the variant, not an alias, so the tagged codec is also tried on a
// class that merely has std::variant as its base. The inherited constructors allow
// TunnelState(Connected{2}).
struct TunnelState : std::variant<Disconnected, Connected> {
  using variant::variant;
};

struct SpecificalArgument {
  std::vector<std::string> rules;
  fernwick::serde::StringOrList value;
  bool operator==(const SpecificalArgument&) const = default;
};
using Argument = std::variant<std::string, SpecificalArgument>;

}  // namespace

namespace fernwick::serde {

template <>
struct Record<FreeProfile> {
  static constexpr std::string_view name = "FreeProfile";
  static constexpr auto fields = std::tuple{
      field("username", &FreeProfile::username),
      field("played_time", &FreeProfile::played_time),
      field("last_played", &FreeProfile::last_played),
  };
};
template <>
struct Record<ProductProfile> {
  static constexpr std::string_view name = "ProductProfile";
  static constexpr auto fields = std::tuple{field("username", &ProductProfile::username),
                                            field("email", &ProductProfile::email)};
};
template <>
struct Tagged<AnyProfile> {
  static constexpr std::string_view name = "AnyProfile";
  static constexpr std::string_view tag = "type";
  // Tags match the variant's alternatives by position: index 0, ProductProfile, is "Fernwick" and
  // index 1, FreeProfile, is "Free". Reordering one list without the other would read data into
  // the wrong struct.
  static constexpr std::array<std::string_view, 2> tags = {"Fernwick", "Free"};
};

template <>
struct Record<Disconnected> {
  static constexpr std::string_view name = "Disconnected";
  // With no fields, the written object holds nothing but the tag: {"state":"disconnected"}.
  static constexpr auto fields = std::tuple{};
};
template <>
struct Record<Connected> {
  static constexpr std::string_view name = "Connected";
  static constexpr auto fields = std::tuple{field("players", &Connected::players)};
};
template <>
struct Tagged<TunnelState> {
  static constexpr std::string_view name = "TunnelState";
  static constexpr std::string_view tag = "state";
  static constexpr std::array<std::string_view, 2> tags = {"disconnected", "connected"};
};

template <>
struct Record<SpecificalArgument> {
  static constexpr std::string_view name = "SpecificalArgument";
  // defaulted() lets "rules" be absent and read as an empty list. "value" lacks it, so an object
  // without that key is no SpecificalArgument, which the Untagged test relies on.
  static constexpr auto fields = std::tuple{field("rules", &SpecificalArgument::rules).defaulted(),
                                            field("value", &SpecificalArgument::value)};
};
template <>
struct Untagged<Argument> {
  static constexpr std::string_view name = "Argument";
};

namespace {

using test::read_error;
using test::value_error;

TEST(Tagged, TagIsWrittenFirst) {
  // An empty optional is written as null and its key is kept.
  EXPECT_EQ(to_json(AnyProfile(FreeProfile{"steve", 5, std::nullopt})),
            R"({"type":"Free","username":"steve","played_time":5,"last_played":null})");
  EXPECT_EQ(to_json(TunnelState(Disconnected{})), R"({"state":"disconnected"})");
  EXPECT_EQ(to_json(TunnelState(Connected{2})), R"({"state":"connected","players":2})");
}

TEST(Tagged, TagMayStandAnywhere) {
  const AnyProfile expected = FreeProfile{"steve", 5, std::nullopt};
  // The tag comes last here, so the earlier entries have to be held until the alternative is
  // known. last_played is absent and reads as empty, though its field is not marked as defaulted.
  EXPECT_EQ(from_json<AnyProfile>(R"({"username":"steve","played_time":5,"type":"Free"})"),
            expected);
  // In the array form the tag is the first element and the fields follow in their declared order.
  // All three must be there: ["Free","a"] below fails with length 1, the tag not being counted.
  EXPECT_EQ(from_json<AnyProfile>(R"(["Free","steve",5,null])"), expected);
  EXPECT_EQ(
      from_value<AnyProfile>(parse_value(R"({"played_time":5,"type":"Free","username":"steve"})")),
      expected);
  const std::vector<AnyProfile> list{ProductProfile{"a", std::nullopt}};
  EXPECT_EQ(
      from_json<std::vector<AnyProfile>>(R"([{"type":"Fernwick","username":"a","email":null}])"),
      list);
}

struct TaggedCase {
  std::string_view input;
  std::string_view expected;
};

TEST(Tagged, Errors) {
  // The column shows when a fault was noticed. A missing tag is known only at the closing brace,
  // column 16 of {"username":"a"}, while an unknown tag is reported at its own closing quote,
  // column 14.
  const TaggedCase cases[] = {
      {R"({"username":"a"})", "missing field `type` at line 1 column 16"},
      {"[]", "missing field `type` at line 1 column 2"},
      {R"({"type":"free"})",
       "unknown variant `free`, expected `Fernwick` or `Free` at line 1 column 14"},
      {R"({"type":1})",
       "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {R"({"type":"Free","type":"Free"})", "duplicate field `type` at line 1 column 21"},
      {R"("Free")",
       "invalid type: string \"Free\", expected internally tagged enum AnyProfile at line 1 column "
       "6"},
      {"null", "invalid type: null, expected internally tagged enum AnyProfile at line 1 column 4"},
      {"]", "expected value at line 1 column 1"},
      // The variant's own record is read from the buffered entries: no position of its own.
      {R"({"type":"Free","played_time":1})", "missing field `username`"},
      {R"(["Free","a"])", "invalid length 1, expected struct FreeProfile with 3 elements"},
      {R"({"type":"Free","username":"a","username":"b","played_time":1})",
       "duplicate field `username`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<AnyProfile>(c.input), c.expected) << c.input;
  // Inside a list the failure is placed where the list reading stopped.
  EXPECT_EQ(read_error<std::vector<AnyProfile>>(R"([{"type":"Free"}])"),
            "missing field `username` at line 1 column 17");
  EXPECT_EQ(value_error<AnyProfile>(R"({"type":3})"),
            "invalid type: integer `3`, expected variant identifier");
  EXPECT_EQ(value_error<AnyProfile>("{}"), "missing field `type`");
}

TEST(Untagged, TriesEachAlternativeInOrder) {
  // A plain string matches the first alternative, so the record is not needed.
  EXPECT_EQ(from_json<Argument>(R"("--demo")"), Argument("--demo"));
  // The lone text "--width" becomes a list of one, equal to what ["--width"] would give.
  EXPECT_EQ(from_json<Argument>(R"({"rules":["x"],"value":"--width"})"),
            Argument(SpecificalArgument{{"x"}, {{"--width"}}}));
  EXPECT_EQ(from_json<Argument>(R"({"value":["-a","-b"]})"),
            Argument(SpecificalArgument{{}, {{"-a", "-b"}}}));
  // The single text is written back as a list.
  EXPECT_EQ(to_json(from_json<Argument>(R"({"value":"v"})")), R"({"rules":[],"value":["v"]})");
  // The reason why each alternative failed is dropped in favour of one general message; reading
  // SpecificalArgument directly, as below, shows the underlying cause.
  EXPECT_EQ(read_error<std::vector<Argument>>(R"([{"value":5}])"),
            "data did not match any variant of untagged enum Argument at line 1 column 13");
  EXPECT_EQ(value_error<SpecificalArgument>(R"({"value":5})"),
            "invalid type: integer `5`, expected string or list of strings");
  EXPECT_EQ(to_json(Argument("a")), R"("a")");
  // At the top level the failed match has no position, but inside a list it gets the place where
  // the list reading stopped, column 18 in the next check.
  EXPECT_EQ(read_error<Argument>(R"({"rules":[]})"),
            "data did not match any variant of untagged enum Argument");
  EXPECT_EQ(read_error<std::vector<Argument>>(R"(["a",{"rules":[]}])"),
            "data did not match any variant of untagged enum Argument at line 1 column 18");
  // Broken JSON is reported as a syntax error with its position, not as a value that matched no
  // alternative.
  EXPECT_EQ(read_error<Argument>(R"({"value":"a",})"), "trailing comma at line 1 column 14");
  EXPECT_EQ(value_error<Argument>("5"), "data did not match any variant of untagged enum Argument");
}

}  // namespace
}  // namespace fernwick::serde
