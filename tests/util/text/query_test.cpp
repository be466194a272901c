/*
 * Checks how a query string is cut into fields and how a field is found by name. Pieces end at "&"
 * and a name ends at the first "="; decoding comes after the cutting, so an escaped separator
 * stays inside its value. The lookups then pick among repeated names.
 */
#include "util/text/query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::util::text {
namespace {

// A field as "name=value", or "name" alone for a piece without "=".
std::vector<std::string> spelled(const std::vector<QueryField>& fields) {
  std::vector<std::string> out;
  for (const auto& field : fields)
    out.push_back(field.has_value ? field.name + "=" + field.value : field.name);
  return out;
}

TEST(DecodeQuery, SplitsAndDecodesHostileQueries) {
  struct Case {
    std::string query;
    PlusSign plus;
    std::vector<std::string> fields;
  };
  using enum PlusSign;
  // Empty pieces vanish, but "=" is a field with an empty name and value. Under kSpace a written
  // plus becomes a space while %2B stays a plus, so "a+b%2Bc" gives "a b+c". Decoding happens
  // once: "%25zz" ends as "%zz".
  const std::vector<Case> cases = {
      {"", kItself, {}},
      {"&&&", kItself, {}},
      {"a=1&b=2", kItself, {"a=1", "b=2"}},
      {"a=1&a=2&a", kItself, {"a=1", "a=2", "a"}},
      {"flag&=v&=", kItself, {"flag", "=v", "="}},
      {"a==b=c", kItself, {"a==b=c"}},
      {"x=%00y", kItself, {std::string("x=\0y", 4)}},
      {"x=%zz%4&y=100%", kItself, {"x=%zz%4", "y=100%"}},
      {"x=%2", kItself, {"x=%2"}},
      {"x=a+b%2Bc", kItself, {"x=a+b+c"}},
      {"x=a+b%2Bc&a+b=1", kSpace, {"x=a b+c", "a b=1"}},
      {"x=%26%3D", kItself, {"x=&="}},
      {"%6E%61me=%D0%BC%D0%B8%D1%80", kItself, {"name=\xD0\xBC\xD0\xB8\xD1\x80"}},
      {"x=\xD0\xBC", kItself, {"x=\xD0\xBC"}},
      {"x=%FF%C3", kItself, {"x=\xFF\xC3"}},
      {"x=%25zz", kItself, {"x=%zz"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spelled(decode_query(c.query, c.plus)), c.fields) << c.query;
}

TEST(DecodeQuery, KeepsTheValueAsSpelled) {
  const auto fields = decode_query("code=a%2Fb+c&flag", PlusSign::kSpace);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].raw_value, "a%2Fb+c");
  EXPECT_EQ(fields[0].value, "a/b c");
  EXPECT_FALSE(fields[1].has_value);
}

TEST(DecodeQuery, RepeatedNamesAnswerFirstOrLastAndSkipPiecesWithoutEquals) {
  const auto fields = decode_query("k&k=1&K=x&k=2&k", PlusSign::kItself);
  // The bare k at either end has no value and K differs in case, which leaves 1 as the first and 2
  // as the last.
  ASSERT_NE(first_field(fields, "k"), nullptr);
  EXPECT_EQ(first_field(fields, "k")->value, "1");
  EXPECT_EQ(last_field(fields, "k")->value, "2");
  EXPECT_EQ(first_field(fields, "missing"), nullptr);
  EXPECT_EQ(last_field(fields, "missing"), nullptr);

  // An empty value counts as found, so the later token=t is not reached.
  EXPECT_EQ(first_value("a=1&token=&token=t", "token", PlusSign::kItself), "");
  // Names must match whole, and a bare token gives nothing.
  EXPECT_EQ(first_value("tokens=1&token", "token", PlusSign::kItself), std::nullopt);
  // Names are decoded before they are compared: %6B is "k".
  EXPECT_EQ(first_value("to%6Ben=t", "token", PlusSign::kItself), "t");
}

}  // namespace
}  // namespace fernwick::util::text
