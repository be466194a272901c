/*
 * Checks the JSON forms of the feed records in both directions, and the bodies and paths used for
 * reports. Queries and pages are parsed from text and compared by field, by written form or by
 * exact error message. Reports are built from plain arguments, with blank remarks left out and
 * identifiers escaped into a single path segment. No service or session is involved, so the tests
 * can run in any order.
 */
#include "social/feed/feed_records.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "social/social_error.h"
#include "support/read_error.h"

namespace fernwick::social::feed {
namespace {

TEST(FeedRecordsTest, FeedQueryTakesItsSevenKeysAndIgnoresOthers) {
  // Keys are matched by exact letter case, so Tag is ignored as unknown and tag stays empty. A
  // null author reads the same as a missing one, but a limit of 0 is kept as a value.
  const auto query = serde::from_value<FeedQuery>(serde::parse_value(
      R"({"cursor":"c","limit":0,"kind":"k","author":null,"Tag":"x","query":"a b","mode":"m","extra":[1]})"));
  EXPECT_EQ(query.cursor, "c");
  EXPECT_EQ(query.limit, 0u);
  EXPECT_EQ(query.kind, "k");
  EXPECT_EQ(query.author, std::nullopt);
  EXPECT_EQ(query.tag, std::nullopt);
  EXPECT_EQ(query.query, "a b");
  EXPECT_EQ(query.mode, "m");

  // The limit must be a whole number from 0 to 4294967295; 4294967296 is one too many and is
  // reported as a bad value, not a bad type. Null is fine for an optional key but not for the
  // whole query.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"limit":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"limit":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"limit":"5"})", "invalid type: string \"5\", expected u32"},
      {R"({"limit":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"cursor":5})", "invalid type: integer `5`, expected a string"},
      {"null", "invalid type: null, expected struct FeedQuery"},
  };
  for (const auto& [json, text] : refused) {
    EXPECT_EQ(test::value_error<FeedQuery>(json), text) << json;
  }
}

TEST(FeedRecordsTest, FeedPageReachesThePageWithItsTwoKeys) {
  // The cursor is read under either next_cursor or nextCursor and written only as nextCursor.
  // Items pass through as arbitrary JSON, and other keys such as total are dropped.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"items":[{"id":"p1"}],"next_cursor":"c2","total":3})",
       R"({"items":[{"id":"p1"}],"nextCursor":"c2"})"},
      {R"({"items":[1,"two"],"nextCursor":null})", R"({"items":[1,"two"],"nextCursor":null})"},
      {R"({"nextCursor":"c"})", R"({"items":[],"nextCursor":"c"})"},
      {"{}", R"({"items":[],"nextCursor":null})"},
  };
  for (const auto& [reply, page] : cases) {
    EXPECT_EQ(serde::to_json(serde::from_json<FeedPage>(reply)), page) << reply;
  }
  // The column is 9 because {"items": has nine characters and the map is refused before its brace
  // is consumed. In the next check the number has been read, so the column is that of the 5
  // itself, 26.
  EXPECT_EQ(test::read_error<FeedPage>(R"({"items":{}})"),
            "invalid type: map, expected a sequence at line 1 column 9");
  EXPECT_EQ(test::read_error<FeedPage>(R"({"items":[],"nextCursor":5})"),
            "invalid type: integer `5`, expected a string at line 1 column 26");
}

TEST(FeedRecordsTest, BlankRemarksAreLeftOutAndOthersKeptUntrimmed) {
  struct Case {
    std::vector<std::string> reasons;
    std::optional<std::string> stolen_from;
    std::optional<std::string> comment;
    std::string body;
  };
  // The reasons key is written even when the list is empty, while the two remarks vanish if they
  // hold nothing but white space. Blankness only decides whether a remark is sent: "  why  " keeps
  // its spaces. Keys come out in alphabetical order, which is why comment precedes reasons.
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt, R"({"reasons":[]})"},
      {{"spam", "other"}, "   ", "\t\n", R"({"reasons":["spam","other"]})"},
      {{"no_credit"},
       " https://x.example/a ",
       std::nullopt,
       R"({"reasons":["no_credit"],"stolenFrom":" https://x.example/a "})"},
      {{"other"}, "", "  why  ", R"({"comment":"  why  ","reasons":["other"]})"},
      // No-break space, em space and the line separator are white space too.
      {{"other"},
       "\xc2\xa0\xe2\x80\x83\xe2\x80\xa8",
       "x",
       R"({"comment":"x","reasons":["other"]})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serde::to_json(report_body(c.reasons, c.stolen_from, c.comment)), c.body);
  }
}

TEST(FeedRecordsTest, ReportPathsPutTheIdentifierInOneSegment) {
  EXPECT_EQ(report_path(ReportTarget::Post, "x", "p1"), "posts/p1/report");
  EXPECT_EQ(report_path(ReportTarget::Comment, "x", "c/../../me"),
            "comments/c%2F..%2F..%2Fme/report");
  EXPECT_EQ(report_path(ReportTarget::Profile, "x", "a?b"), "profiles/a%3Fb/report");
  // Escaping does not alter dots, so this identifier would give posts/../report, which resolves to
  // report. It has to be refused, whereas c/../../me becomes harmless text once its slashes are
  // escaped.
  EXPECT_THROW(report_path(ReportTarget::Post, "x", ".."), SocialError);
  EXPECT_EQ(test::value_error<ReportTarget>(R"("Post")"),
            "unknown variant `Post`, expected one of `post`, `comment`, `profile`");
}

}  // namespace
}  // namespace fernwick::social::feed
