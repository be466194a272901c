/*
 * Covers reading and writing structs through the field tables that specialise Record. The structs
 * come first, then their tables, then the tests; a table gives the keys, their order and rules
 * such as defaults, aliases and skipping, and the tests take these rules one group at a time.
 * Reading accepts an object or an array, from text or through a parsed Value, where the errors
 * carry no position. Most expected columns can be counted by hand from the input, so a changed
 * input needs its column counted again.
 */
#include "serde/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/json.h"
#include "support/read_error.h"

namespace {

struct SkinProfile {
  std::string id;
  std::string name;
  std::optional<std::string> skin_url;
  std::string model;
  std::optional<std::string> cape_url;
  bool operator==(const SkinProfile&) const = default;
};

// With defaults on both fields it can be read from "{}", and with both skipped when absent an
// empty one is written as "{}" again.
struct Manifest {
  std::optional<std::string> id;
  std::vector<std::string> libraries;
  bool operator==(const Manifest&) const = default;
};

struct Counters {
  uint64_t mods_count = 0;
  bool favourite = false;
  std::vector<std::string> components;
  // A Counters made in C++ starts at 0, but one read without this key gets 64 from default_limit.
  uint32_t limit = 0;
  bool operator==(const Counters&) const = default;
};

uint32_t default_limit() { return 64; }

/// A record that is another one with a member of its own.
struct NamedCounters : Counters {
  std::string name;
  // The defaulted comparison includes the base, so a difference in an inherited member counts too.
  bool operator==(const NamedCounters&) const = default;
};

struct NamedManifest : Manifest {
  std::string name;
  bool operator==(const NamedManifest&) const = default;
};

struct Empty {
  bool operator==(const Empty&) const = default;
};

struct Figures {
  std::string id;
  fernwick::serde::uint128 played_time = 0;
  fernwick::serde::int128 balance = 0;
  bool operator==(const Figures&) const = default;
};

struct Hit {
  std::string slug;
  uint64_t downloads = 0;
};

struct Hits {
  std::vector<Hit> hits;
};

struct Logging {
  std::string client;
};

// Contains itself through its list, so input can nest records as deep as it likes. That makes it
// the type for testing the nesting limit.
struct Node {
  std::vector<Node> children;
};

// Keys that share their length or a prefix with one another.
struct Lookalikes {
  // The longer member names tell the length of their key in bytes: eight, sixteen or seventeen.
  int a = 0;
  int ab = 0;
  int ac = 0;
  int eight = 0;
  int eight_too = 0;
  int sixteen = 0;
  int sixteen_too = 0;
  int seventeen = 0;
  bool operator==(const Lookalikes&) const = default;
};

}  // namespace

namespace fernwick::serde {

template <>
struct Record<SkinProfile> {
  static constexpr std::string_view name = "SkinProfile";
  // The order is that of the written keys and also of the elements in the array form. The optional
  // fields are not skipped when absent, so they are written as null.
  static constexpr auto fields = std::tuple{
      field("id", &SkinProfile::id),
      field("name", &SkinProfile::name),
      field("skin_url", &SkinProfile::skin_url).defaulted(),
      field("model", &SkinProfile::model),
      field("cape_url", &SkinProfile::cape_url).defaulted(),
  };
};

template <>
struct Record<Manifest> {
  static constexpr std::string_view name = "Manifest";
  // An empty list counts as absent here, just like an optional without a value. The alias "uid" is
  // read but not written.
  static constexpr auto fields = std::tuple{
      field("id", &Manifest::id).alias("uid").defaulted().skip_if_absent(),
      field("libraries", &Manifest::libraries).defaulted().skip_if_absent(),
  };
};

template <>
struct Record<Counters> {
  static constexpr std::string_view name = "Counters";
  // Without an argument the default is zero, false or an empty list; with a function, its result
  // is used.
  static constexpr auto fields = std::tuple{
      field("mods_count", &Counters::mods_count).defaulted(),
      field("favourite", &Counters::favourite).defaulted(),
      field("components", &Counters::components).defaulted(),
      field("limit", &Counters::limit).defaulted(&default_limit),
  };
};

template <>
struct Record<NamedCounters> {
  static constexpr std::string_view name = "NamedCounters";
  // The fields of the base come first, in the text as well as in the array form. Adding a field to
  // Counters therefore moves the array position of "name" here.
  static constexpr auto fields = std::tuple_cat(fields_of_base<NamedCounters>(Record<Counters>::fields),
                                                std::tuple{field("name", &NamedCounters::name)});
};

template <>
struct Record<NamedManifest> {
  static constexpr std::string_view name = "NamedManifest";
  static constexpr auto fields = std::tuple_cat(fields_of_base<NamedManifest>(Record<Manifest>::fields),
                                                std::tuple{field("name", &NamedManifest::name)});
};

template <>
struct Record<Empty> {
  static constexpr std::string_view name = "Empty";
  // With no fields, each key is unknown and skipped, and the array form has room for no element.
  static constexpr auto fields = std::tuple{};
};

template <>
struct Record<Figures> {
  static constexpr std::string_view name = "Figures";
  static constexpr auto fields = std::tuple{
      field("id", &Figures::id),
      field("played_time", &Figures::played_time),
      field("balance", &Figures::balance),
  };
};

template <>
struct Record<Hit> {
  static constexpr std::string_view name = "Hit";
  static constexpr auto fields =
      std::tuple{field("slug", &Hit::slug), field("downloads", &Hit::downloads)};
};

template <>
struct Record<Hits> {
  static constexpr std::string_view name = "Hits";
  static constexpr auto fields = std::tuple{field("hits", &Hits::hits)};
};

template <>
struct Record<Logging> {
  static constexpr std::string_view name = "Logging";
  static constexpr auto fields = std::tuple{field("client", &Logging::client)};
};

template <>
struct Record<Node> {
  static constexpr std::string_view name = "Node";
  // The default lets "{}" stand for a node without children.
  static constexpr auto fields = std::tuple{field("children", &Node::children).defaulted()};
};

template <>
struct Record<Lookalikes> {
  static constexpr std::string_view name = "Lookalikes";
  // The two keys of eight bytes differ only in the last byte, and the two of sixteen only in the
  // first. The key of seventeen is the first of sixteen with one byte added. A lookup that
  // compares just the length, a prefix or part of the bytes would mix them up.
  static constexpr auto fields = std::tuple{
      field("a", &Lookalikes::a),
      field("ab", &Lookalikes::ab),
      field("ac", &Lookalikes::ac).alias("ca"),
      field("abcdefgh", &Lookalikes::eight),
      field("abcdefgi", &Lookalikes::eight_too),
      field("abcdefghijklmnop", &Lookalikes::sixteen),
      field("bbcdefghijklmnop", &Lookalikes::sixteen_too),
      field("abcdefghijklmnopq", &Lookalikes::seventeen),
  };
};

namespace {

using test::read_error;
using test::value_error;

// Has no cape_url, so null, a missing key and an array that stops before the last element must all
// read as equal to it.
const SkinProfile kSteve{"abc", "Steve", "https://s/1.png", "classic", std::nullopt};

TEST(RecordWriter, WritesDeclaredOrderWithNullForAbsentOptionals) {
  EXPECT_EQ(
      to_json(kSteve),
      R"({"id":"abc","name":"Steve","skin_url":"https://s/1.png","model":"classic","cape_url":null})");
  // Both fields are skipped, which must leave no stray comma or key behind.
  EXPECT_EQ(to_json(Manifest{}), "{}");
  EXPECT_EQ(to_json(Manifest{"1.20", {"a"}}), R"({"id":"1.20","libraries":["a"]})");
  EXPECT_EQ(to_json(Empty{}), "{}");
  EXPECT_EQ(to_json(std::vector<Empty>{}), "[]");
  EXPECT_EQ(to_json(std::optional<SkinProfile>{}), "null");
}

TEST(RecordReader, KeyOrderAndUnknownKeysDoNotMatter) {
  // "Name" is a different key from "name" because case matters, so its value must not end up in
  // the record. The values of unknown keys include a nested list and a number with an exponent,
  // which have to be passed over whole.
  const std::string shuffled = R"( {
      "cape_url": null, "model": "classic", "extra": {"deep": [1, {"x": null}], "t": true},
      "skin_url": "https://s/1.png", "Name": "ignored", "name": "Steve", "id": "abc", "n": -1.5e3
  } )";
  EXPECT_EQ(from_json<SkinProfile>(shuffled), kSteve);
  EXPECT_EQ(
      from_json<SkinProfile>(
          R"({"\u0069d":"abc","name":"Steve","skin_url":"https://s/1.png","model":"classic"})"),
      kSteve);
}

struct ErrorCase {
  std::string_view input;
  std::string_view expected;
};

TEST(RecordReader, ObjectFormErrors) {
  // A missing field is noticed at the closing brace, column 33 in the first case, and the absent
  // optional fields are not reported. A duplicate fails at the end of the second key, column 14,
  // before its value is read. The value of an unknown key such as "zz" is skipped but must still
  // be valid JSON.
  const ErrorCase cases[] = {
      {R"({"id":"a","Name":"b","model":"c"})", "missing field `name` at line 1 column 33"},
      {R"({"id":"a","id":"a"})", "duplicate field `id` at line 1 column 14"},
      {R"("abc")", "invalid type: string \"abc\", expected struct SkinProfile at line 1 column 5"},
      {"7", "invalid type: integer `7`, expected struct SkinProfile at line 1 column 1"},
      {R"({"id":"a","name":"b","model":"c","skin_url":nul)",
       "EOF while parsing a value at line 1 column 47"},
      {R"({"id":"a","name":"b","model":"c","skin_url":nulL})",
       "expected ident at line 1 column 48"},
      {R"({"id":"a","name":"b","model":"c","zz":[1,2})", "expected `,` or `]` at line 1 column 43"},
      {R"({"id":1})", "invalid type: integer `1`, expected a string at line 1 column 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<SkinProfile>(c.input), c.expected) << c.input;
}

TEST(RecordReader, NullAndAbsenceOfOptionals) {
  const auto read = from_json<SkinProfile>(R"({"id":"a","name":"b","model":"c","skin_url":null})");
  EXPECT_EQ(read.skin_url, std::nullopt);
  EXPECT_EQ(read.cape_url, std::nullopt);
  EXPECT_EQ(from_json<std::optional<SkinProfile>>(" null "), std::nullopt);
  // A default covers a missing key, not a null: the key is present, so its value must be a number.
  EXPECT_EQ(read_error<Counters>(R"({"mods_count":null})"),
            "invalid type: null, expected u64 at line 1 column 18");
}

TEST(RecordReader, AliasFillsTheFieldAndCountsAsIt) {
  EXPECT_EQ(from_json<Manifest>(R"({"uid":"1.7"})").id, "1.7");
  // The alias and the main key fill the same field, so either order is a duplicate. The message
  // uses the main name even where "uid" is the second key.
  EXPECT_EQ(read_error<Manifest>(R"({"id":"a","uid":"b"})"),
            "duplicate field `id` at line 1 column 15");
  EXPECT_EQ(read_error<Manifest>(R"({"uid":"a","id":"b"})"),
            "duplicate field `id` at line 1 column 15");
  EXPECT_EQ(from_json<Manifest>("{}"), Manifest{});
}

TEST(RecordReader, KeysThatShareALengthOrAPrefixFillTheirOwnField) {
  // Each member has its own number, so a value that lands in the wrong field is noticed.
  const Lookalikes expected{1, 2, 3, 4, 5, 6, 7, 8};
  const std::string declared_order =
      R"({"a":1,"ab":2,"ac":3,"abcdefgh":4,"abcdefgi":5,"abcdefghijklmnop":6,)"
      R"("bbcdefghijklmnop":7,"abcdefghijklmnopq":8})";
  EXPECT_EQ(from_json<Lookalikes>(declared_order), expected);
  // Reversed, with the alias, and with unknown keys of the same lengths and prefixes between.
  const std::string shuffled =
      R"({"abcdefghijklmnopq":8,"b":0,"bbcdefghijklmnop":7,"abcdefghijklmnoq":0,)"
      R"("abcdefghijklmnop":6,"abcdefgj":0,"abcdefgi":5,"abcdefghi":0,"abcdefgh":4,"ad":0,)"
      R"("ca":3,"abc":0,"ab":2,"":0,"a":1,"abcdefghijklmnopqr":0,"Abcdefghijklmnopq":0})";
  // The unknown keys carry 0, which no field expects. One taken for a known key would spoil a
  // value or be reported as a duplicate.
  EXPECT_EQ(from_json<Lookalikes>(shuffled), expected);
  EXPECT_EQ(from_value<Lookalikes>(parse_value(shuffled)), expected);
  EXPECT_EQ(read_error<Lookalikes>(R"({"abcdefgi":5,"abcdefgi":5})"),
            "duplicate field `abcdefgi` at line 1 column 24");
  // The alias "ca" has already filled the field when "ac" arrives at column 25.
  EXPECT_EQ(read_error<Lookalikes>(R"({"a":1,"ab":2,"ca":3,"ac":3})"),
            "duplicate field `ac` at line 1 column 25");
}

TEST(RecordReader, DefaultsFillMissingKeys) {
  // The last member is 64 because the key is missing; the next case gives the key, and 3 wins over
  // the default.
  EXPECT_EQ(from_json<Counters>("{}"), (Counters{0, false, {}, 64}));
  EXPECT_EQ(from_json<Counters>(R"({"limit":3,"favourite":true})"), (Counters{0, true, {}, 3}));
}

// A derived record keeps every rule of its base's keys (defaults and their factories, aliases,
// skipping when absent) and adds its own after them.
TEST(RecordReader, ADerivedRecordTakesItsBasesKeysWithTheirRules) {
  EXPECT_EQ(from_json<NamedCounters>(R"({"name":"n","favourite":true})"),
            (NamedCounters{{0, true, {}, 64}, "n"}));
  EXPECT_EQ(to_json(NamedCounters{{1, false, {"a"}, 2}, "n"}),
            R"({"mods_count":1,"favourite":false,"components":["a"],"limit":2,"name":"n"})");
  // The fields of the base have defaults, so the derived record's own field is the only one
  // missed.
  EXPECT_EQ(read_error<NamedCounters>("{}"), "missing field `name` at line 1 column 2");
  EXPECT_EQ(from_json<NamedManifest>(R"({"uid":"1.7","name":"n"})"),
            (NamedManifest{{"1.7", {}}, "n"}));
  EXPECT_EQ(read_error<NamedManifest>(R"({"id":"a","uid":"b","name":"n"})"),
            "duplicate field `id` at line 1 column 15");
  EXPECT_EQ(to_json(NamedManifest{{std::nullopt, {}}, "n"}), R"({"name":"n"})");
}

TEST(RecordReader, ArrayForm) {
  // Four elements are enough, since the fifth field has a default.
  EXPECT_EQ(from_json<SkinProfile>(R"(["abc","Steve","https://s/1.png","classic"])"), kSteve);
  EXPECT_EQ(from_json<SkinProfile>(R"([ "abc" , "Steve" , "https://s/1.png" , "classic" , null ])"),
            kSteve);
  // Three elements stop before "model", the fourth field, which has no default; the message still
  // gives the full count of 5. A sixth element fails where it begins, column 24, and a comma with
  // nothing after it has a message of its own.
  const ErrorCase cases[] = {
      {R"(["abc","Steve",null])",
       "invalid length 3, expected struct SkinProfile with 5 elements at line 1 column 20"},
      {"[]", "invalid length 0, expected struct SkinProfile with 5 elements at line 1 column 2"},
      {R"(["a","b",null,"c",null,1])", "trailing characters at line 1 column 24"},
      {R"(["a","b",null,"c",null,])", "trailing comma at line 1 column 24"},
      {R"(["a","b",null,"c",null)", "EOF while parsing a list at line 1 column 22"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<SkinProfile>(c.input), c.expected) << c.input;
  // With one field the message says "element", not "elements".
  EXPECT_EQ(read_error<Logging>("[ ]"),
            "invalid length 0, expected struct Logging with 1 element at line 1 column 3");
  // A record whose every field has a default takes any shorter array.
  EXPECT_EQ(from_json<Counters>("[5]"), (Counters{5, false, {}, 64}));
  EXPECT_EQ(from_json<Counters>("[]"), (Counters{0, false, {}, 64}));
  // There is no field to take the element, so reading stops right at it, in column 2.
  EXPECT_EQ(read_error<Empty>("[1]"), "trailing characters at line 1 column 2");
}

TEST(RecordReader, ValuePathHasTheSameRulesWithoutPositions) {
  EXPECT_EQ(
      from_value<SkinProfile>(parse_value(
          R"({"model":"classic","id":"abc","name":"Steve","skin_url":"https://s/1.png","x":[]})")),
      kSteve);
  // An array that is too long gives a different message here: the parsed value knows its size, so
  // all 6 elements are counted, where the text path stops at the first one too many.
  const ErrorCase cases[] = {
      {R"({"id":"a","model":"c"})", "missing field `name`"},
      {R"(["a","b",null])", "invalid length 3, expected struct SkinProfile with 5 elements"},
      {R"(["a","b",null,"c",null,7])", "invalid length 6, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct SkinProfile"},
      {R"({"id":"a","name":"b","model":3})", "invalid type: integer `3`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<SkinProfile>(c.input), c.expected) << c.input;
}

TEST(RecordReader, OneFailingElementFailsTheWholeList) {
  const std::string text = R"({"hits":[{"slug":"a","downloads":1},
{"downloads":2},{"slug":"c","downloads":3}]})";
  EXPECT_EQ(read_error<Hits>(text), "missing field `slug` at line 2 column 15");
  EXPECT_EQ(read_error<Hits>(R"({"hits":{}})"),
            "invalid type: map, expected a sequence at line 1 column 8");
}

// Records, their lists and the values of skipped keys all count against the one nesting limit.
TEST(RecordReader, NestingLimitHoldsInsideRecords) {
  // Wraps the innermost text in the given number of object and list pairs; each pair adds two
  // levels and 13 bytes in front.
  const auto nested = [](int pairs, std::string_view innermost) {
    std::string text;
    for (int i = 0; i < pairs; ++i) text += R"({"children":[)";
    text += innermost;
    for (int i = 0; i < pairs; ++i) text += "]}";
    return text;
  };
  // 63 pairs make 126 levels, and the innermost object with its list adds the last two.
  EXPECT_EQ(read_error<Node>(nested(63, R"({"children":[]})")), "no error");  // 128 levels
  // 64 pairs use up all 128 levels in 64 * 13 = 832 bytes, so the next brace, in column 833, is
  // one too deep.
  EXPECT_EQ(read_error<Node>(nested(64, "{}")), "recursion limit exceeded at line 1 column 833");
  // The record is the first level, so 127 brackets fit and the 128th fails: 18 bytes in front of
  // them plus 128 gives column 146.
  const std::string skipped = R"({"client":"a","x":)" + std::string(128, '[');
  EXPECT_EQ(read_error<Logging>(skipped), "recursion limit exceeded at line 1 column 146");
}

TEST(RecordReader, Integers128RoundTripDigitForDigit) {
  // The largest unsigned and the smallest signed 128-bit number.
  const std::string text =
      R"({"id":"x","played_time":340282366920938463463374607431768211455,"balance":-170141183460469231731687303715884105728})";
  const auto figures = from_json<Figures>(text);
  EXPECT_EQ(figures.played_time, ~uint128{0});
  EXPECT_EQ(to_json(figures), text);
  // The digits must also survive the parsed value, which would fail if it held numbers as doubles.
  EXPECT_EQ(to_json(from_value<Figures>(parse_value(text))), text);
  // One more than the largest u128 fits no integer type here and is out of range. 2^127 does fit a
  // u128, so it is read as an integer and then refused as a value for i128.
  const ErrorCase cases[] = {
      {R"({"id":"x","played_time":340282366920938463463374607431768211456,"balance":0})",
       "number out of range at line 1 column 63"},
      {R"({"id":"x","played_time":-1,"balance":0})",
       "invalid value: integer `-1`, expected u128 at line 1 column 26"},
      {R"({"id":"x","played_time":1.5,"balance":0})",
       "invalid type: floating point `1.5`, expected u128 at line 1 column 27"},
      {R"({"id":"x","played_time":0,"balance":170141183460469231731687303715884105728})",
       "invalid value: integer `170141183460469231731687303715884105728`, expected i128 at line 1 "
       "column 75"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Figures>(c.input), c.expected) << c.input;
  // "-0" is zero at every width.
  EXPECT_EQ(from_json<Figures>(R"({"id":"x","played_time":-0,"balance":-0})"),
            (Figures{"x", 0, 0}));
  // The minus sign alone does not make a number invalid for an unsigned type; -1 is refused for
  // its value.
  EXPECT_EQ(from_json<uint64_t>("-0"), 0u);
}

}  // namespace
}  // namespace fernwick::serde
