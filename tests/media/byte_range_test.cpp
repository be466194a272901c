/*
 * Checks parse_byte_range against a table of header values and resource sizes. A satisfiable
 * result carries the first and last position, both inclusive. The other two results separate a
 * well-formed range that selects nothing from a value that is ignored.
 */
#include "media/byte_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::media {
namespace {

using Kind = ByteRange::Kind;

TEST(ParseByteRange, FollowsTheSingleRangeRules) {
  struct Case {
    std::string value;
    std::uint64_t total;
    ByteRange expected;
  };
  // With 1000 bytes, "-500" means the last 500, so 500 to 999, and "-5000" is cut to start at 0.
  // An end past the resource is cut to 999, but a start of 1000 selects nothing. Of several ranges
  // the first one counts. 18446744073709551616 is one more than 64 bits can hold and is ignored,
  // while the number below it is read and lies past the end.
  const std::vector<Case> cases = {
      {"bytes=0-", 1000, {Kind::Satisfiable, 0, 999}},
      {"bytes=0-99", 1000, {Kind::Satisfiable, 0, 99}},
      {"bytes=999-999", 1000, {Kind::Satisfiable, 999, 999}},
      {"bytes=-500", 1000, {Kind::Satisfiable, 500, 999}},
      {"bytes=-5000", 1000, {Kind::Satisfiable, 0, 999}},
      {"bytes=-0", 1000, {Kind::Unsatisfiable}},
      {"bytes=100-50", 1000, {Kind::Unsatisfiable}},
      {"bytes=1000-", 1000, {Kind::Unsatisfiable}},
      {"bytes=0-99,200-299", 1000, {Kind::Satisfiable, 0, 99}},
      {"bytes=10-99999999", 1000, {Kind::Satisfiable, 10, 999}},
      {"items=0-5", 1000, {Kind::Ignored}},
      {"Bytes=0-5", 1000, {Kind::Ignored}},
      {"bytes=a-5", 1000, {Kind::Ignored}},
      {"bytes=0-b", 1000, {Kind::Ignored}},
      {"bytes= 0-5", 1000, {Kind::Ignored}},
      {"bytes=-", 1000, {Kind::Ignored}},
      {"bytes=5", 1000, {Kind::Ignored}},
      {"bytes=+5-", 1000, {Kind::Ignored}},
      {"bytes=18446744073709551616-", 1000, {Kind::Ignored}},
      {"bytes=18446744073709551615-", 1000, {Kind::Unsatisfiable}},
      // Empty resources: nothing can be selected.
      {"bytes=0-", 0, {Kind::Unsatisfiable}},
      {"bytes=-10", 0, {Kind::Unsatisfiable}},
      {"bytes=0-0", 0, {Kind::Unsatisfiable}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_byte_range(c.value, c.total), c.expected) << c.value << " of " << c.total;
  }
}

}  // namespace
}  // namespace fernwick::media
