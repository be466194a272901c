/*
 * Checks the text form of UTC time points: how many fraction digits are written, how offsets are
 * turned into UTC, and which instants are refused. Most checks start from one fixed noon and add a
 * small duration, so the expected text can be read off directly. Time points of nanoseconds,
 * milliseconds and seconds are all used, because the range that can be held depends on the unit.
 */
#include "serde/time.h"

#include <gtest/gtest.h>

#include <chrono>

#include "serde/json.h"
#include "support/read_error.h"

namespace fernwick::serde {
namespace {

using namespace std::chrono;
using test::read_error;

const UtcNanos kNoon = sys_days(2024y / May / 1) + 12h;

TEST(Time, FractionDigitsOnlyWhenNeeded) {
  // The fraction is written in groups of three digits, as few as hold the value: none for a whole
  // second, three for 250ms, six for 1us and nine for 7ns.
  EXPECT_EQ(to_json(kNoon), R"("2024-05-01T12:00:00Z")");
  EXPECT_EQ(to_json(kNoon + 250ms), R"("2024-05-01T12:00:00.250Z")");
  EXPECT_EQ(to_json(kNoon + 1us), R"("2024-05-01T12:00:00.000001Z")");
  EXPECT_EQ(to_json(kNoon + 7ns), R"("2024-05-01T12:00:00.000000007Z")");
  EXPECT_EQ(to_json(time_point_cast<milliseconds>(kNoon + 1500ms)),
            R"("2024-05-01T12:00:01.500Z")");
  // A count before 1970 is negative, and -1 must become the last second of 1969.
  EXPECT_EQ(to_json(sys_seconds(seconds(-1))), R"("1969-12-31T23:59:59Z")");
}

TEST(Time, ReadsOffsetsIntoUtc) {
  // 14:30 at two and a half hours ahead of UTC is 12:00 UTC, and the fraction .25 means 250ms.
  EXPECT_EQ(from_json<UtcNanos>(R"("2024-05-01T14:30:00.25+02:30")"), kNoon + 250ms);
  EXPECT_EQ(from_json<UtcNanos>(R"("2024-05-01t12:00:00z")"), kNoon);
  // A space may replace the T. Digits past the ninth are cut off, not rounded: 1.9ns becomes 1ns.
  EXPECT_EQ(from_json<UtcNanos>(R"("2024-05-01 12:00:00.0000000019Z")"), kNoon + 1ns);
  EXPECT_EQ(from_json<sys_time<milliseconds>>(R"("2024-05-01T12:00:00.250Z")"),
            time_point_cast<milliseconds>(kNoon + 250ms));
}

TEST(Time, Errors) {
  // Faults in the text are placed at its closing quote, so "2024-05-01" with its two quotes gives
  // column 12. 2023 is no leap year, which makes 29 February out of range.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("2024-05-01")", "premature end of input at line 1 column 12"},
      {R"("2024-05-01T12:00:00")", "premature end of input at line 1 column 21"},
      {R"("2024-05-01T12:00:00Zx")", "trailing input at line 1 column 23"},
      {R"("2024/05/01T12:00:00Z")", "input contains invalid characters at line 1 column 22"},
      {R"("2024-13-01T12:00:00Z")", "input is out of range at line 1 column 22"},
      {R"("2023-02-29T12:00:00Z")", "input is out of range at line 1 column 22"},
      {"1700000000",
       "invalid type: integer `1700000000`, expected an RFC 3339 formatted date and time string at "
       "line 1 column 10"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(read_error<UtcNanos>(input), expected) << input;
}

// Nanosecond time points span the years 1678 to 2261; coarser ones reach further.
TEST(Time, InstantsBeyondTheRangeOfTheTimePointFail) {
  EXPECT_EQ(read_error<UtcNanos>(R"("1012-05-01T12:00:00.250Z")"),
            "input is out of range at line 1 column 26");
  // A signed 64-bit count of nanoseconds from 1970 ends in April 2262, so 1 May of that year no
  // longer fits.
  EXPECT_EQ(read_error<UtcNanos>(R"("2262-05-01T12:00:00Z")"),
            "input is out of range at line 1 column 22");
  const auto early = from_json<sys_time<milliseconds>>(R"("1012-05-01T12:00:00.250Z")");
  EXPECT_EQ(to_json(early), R"("1012-05-01T12:00:00.250Z")");
  EXPECT_EQ(to_json(from_json<sys_seconds>(R"("0000-01-01T00:01:00+00:01")")),
            R"("0000-01-01T00:00:00Z")");
}

// An offset may carry an instant out of the four-digit years; such a time would be written as
// a text that no longer reads, so reading refuses it.
TEST(Time, OffsetsBeyondTheFourDigitYearsFail) {
  using Millis = sys_time<milliseconds>;
  // The first text is 10000-01-01T00:00:00 in UTC. The second lies 59.999s into year 0 less a 60s
  // offset, so 1ms before that year begins.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"("9999-12-31T23:00:00-01:00")", "input is out of range at line 1 column 27"},
      {R"("0000-01-01T00:00:59.999+00:01")", "input is out of range at line 1 column 31"},
  };
  for (const auto& [input, expected] : refused)
    EXPECT_EQ(read_error<Millis>(input), expected) << input;
  for (std::string_view edge : {R"("9999-12-31T23:59:59.999Z")", R"("0000-01-01T00:00:00Z")"}) {
    EXPECT_EQ(to_json(from_json<Millis>(edge)), edge);
  }
  // The offset moves this one away from the upper limit, to 21:59:59, so it is accepted.
  EXPECT_EQ(to_json(from_json<Millis>(R"("9999-12-31T22:59:59+01:00")")),
            R"("9999-12-31T21:59:59Z")");
}

}  // namespace
}  // namespace fernwick::serde
