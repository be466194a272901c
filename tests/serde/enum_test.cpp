/*
 * Checks how enums are read from JSON and written to it through the tables that specialise Enum.
 * Each table pairs the values of one enum with their texts, and may add aliases or a catch-all
 * value. The tests read along two paths: straight from text, where an error ends with its line and
 * column, and through a parsed Value, where it has no position. The paths word some failures
 * differently, so the object form has a table of expected messages for each.
 */
#include "serde/enum.h"

#include <gtest/gtest.h>

#include <string>

#include "serde/json.h"
#include "support/read_error.h"

namespace {

enum class ImageKind { Url, File, Svg };
enum class UpdateChannel { Stable, Beta };
enum class LobbyStatus { Waiting, Serving, Closed };
enum class VersionType { Release, Snapshot, OldBeta, OldAlpha, Unknown };

}  // namespace

namespace fernwick::serde {

template <>
struct Enum<ImageKind> {
  static constexpr auto variants =
      std::array{variant(ImageKind::Url, "Url"), variant(ImageKind::File, "File"),
                 variant(ImageKind::Svg, "Svg")};
};
template <>
struct Enum<UpdateChannel> {
  static constexpr auto variants =
      std::array{variant(UpdateChannel::Stable, "stable"), variant(UpdateChannel::Beta, "beta")};
};
template <>
struct Enum<LobbyStatus> {
  // Aliases count for reading only. Writing gives the main text, so a status read from "SERVING"
  // goes out as "serving".
  static constexpr auto variants = std::array{
      variant(LobbyStatus::Waiting, "waiting").alias("WAITING"),
      variant(LobbyStatus::Serving, "serving").alias("SERVING"),
      variant(LobbyStatus::Closed, "closed").alias("CLOSED"),
  };
};
template <>
struct Enum<VersionType> {
  static constexpr auto variants = std::array{
      variant(VersionType::Release, "release"), variant(VersionType::Snapshot, "snapshot"),
      variant(VersionType::OldBeta, "old_beta"), variant(VersionType::OldAlpha, "old_alpha"),
      variant(VersionType::Unknown, "unknown")};
  // Text that matches no entry reads as this value instead of failing. The other enums here
  // declare no such member, and unknown text is an error for them.
  static constexpr VersionType other = VersionType::Unknown;
};

namespace {

using test::read_error;
using test::value_error;

TEST(Enum, WritesItsTextAndReadsAliases) {
  EXPECT_EQ(to_json(LobbyStatus::Waiting), R"("waiting")");
  EXPECT_EQ(from_json<LobbyStatus>(R"("WAITING")"), LobbyStatus::Waiting);
  EXPECT_EQ(from_json<LobbyStatus>(R"("closed")"), LobbyStatus::Closed);
  EXPECT_EQ(to_json(from_json<LobbyStatus>(R"("SERVING")")), R"("serving")");
  EXPECT_EQ(enum_text(ImageKind::Svg), "Svg");
}

TEST(Enum, UnknownTextsNameTheAcceptedFormsInDeclaredOrder) {
  // Matching is case-sensitive, so "Waiting" fits neither the alias nor the main text. In the
  // message the alias comes before the main text of its variant, and column 9 is the closing
  // quote.
  EXPECT_EQ(read_error<LobbyStatus>(R"("Waiting")"),
            "unknown variant `Waiting`, expected one of `WAITING`, `waiting`, `SERVING`, "
            "`serving`, `CLOSED`, `closed` at line 1 column 9");
  EXPECT_EQ(read_error<ImageKind>(R"("url")"),
            "unknown variant `url`, expected one of `Url`, `File`, `Svg` at line 1 column 5");
  // Two accepted texts are joined with "or"; the longer lists say "one of".
  EXPECT_EQ(read_error<UpdateChannel>(R"("Beta")"),
            "unknown variant `Beta`, expected `stable` or `beta` at line 1 column 6");
  EXPECT_EQ(value_error<ImageKind>(R"("svg")"),
            "unknown variant `svg`, expected one of `Url`, `File`, `Svg`");
}

TEST(Enum, CatchAllVariantTakesEveryOtherText) {
  EXPECT_EQ(from_json<VersionType>(R"("pending")"), VersionType::Unknown);
  EXPECT_EQ(from_json<VersionType>(R"("unknown")"), VersionType::Unknown);
  // The catch-all loses the text it was given: "experiment" is written back as "unknown".
  EXPECT_EQ(to_json(from_json<VersionType>(R"("experiment")")), R"("unknown")");
  EXPECT_EQ(from_value<VersionType>(Value("old_beta")), VersionType::OldBeta);
}

struct EnumCase {
  std::string_view input;
  std::string_view expected;
};

TEST(Enum, SingleEntryObjectForm) {
  // The key names the variant, and its value has to be null because a variant carries no data.
  EXPECT_EQ(from_json<UpdateChannel>(R"({"stable":null})"), UpdateChannel::Stable);
  EXPECT_EQ(from_json<UpdateChannel>(R"( { "beta" : null } )"), UpdateChannel::Beta);
  // Columns show how far reading got. With two keys the error is at column 14, the end of the
  // first null, not at the comma after it. An unknown key fails at its closing quote, column 8 for
  // "gamma", before its value is read.
  const EnumCase cases[] = {
      {R"({"stable":1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
      {R"({"stable":null,"beta":null})", "expected value at line 1 column 14"},
      {"{}", "expected value at line 1 column 2"},
      {"{1:null}", "key must be a string at line 1 column 2"},
      {R"({"stable")", "EOF while parsing an object at line 1 column 9"},
      {R"({"stable" null})", "expected `:` at line 1 column 11"},
      {R"({"stable":null)", "EOF while parsing an object at line 1 column 14"},
      {R"({"gamma":null})",
       "unknown variant `gamma`, expected `stable` or `beta` at line 1 column 8"},
      {"5", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<UpdateChannel>(c.input), c.expected) << c.input;
}

TEST(Enum, ValuePathForms) {
  EXPECT_EQ(from_value<UpdateChannel>(parse_value(R"({"beta":null})")), UpdateChannel::Beta);
  // Here an empty object and one with two keys give the same message, since both break the rule of
  // a single key. A number is refused by its type, where the text path says just "expected value".
  const EnumCase cases[] = {
      {R"({"stable":null,"beta":null})", "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"stable":true})", "invalid type: boolean `true`, expected unit"},
      {"5", "invalid type: integer `5`, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<UpdateChannel>(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace fernwick::serde
