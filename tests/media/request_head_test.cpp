/*
 * Checks the two steps of reading a request head: splitting the request line into method and
 * target, and looking up a header by name.
 */
#include "media/request_head.h"

#include <gtest/gtest.h>

#include <string>

namespace fernwick::media {
namespace {

TEST(FindHeaderValue, MatchesNamesWithoutCaseAndTrimsValues) {
  const std::string head =
      "GET /video HTTP/1.1\r\n"
      "Host: 127.0.0.1:5000\r\n"
      "  RANGE  :   bytes=0-5   \r\n"
      "range: bytes=9-9\r\n"
      "no colon here\r\n"
      "X-Empty:\r\n"
      "\r\n";
  // The first of two equal headers wins, and spaces around both name and value are dropped. A line
  // without a colon is passed over. An empty value differs from a missing header, which gives
  // nullopt.
  EXPECT_EQ(find_header_value(head, "range"), "bytes=0-5");
  EXPECT_EQ(find_header_value(head, "host"), "127.0.0.1:5000");
  EXPECT_EQ(find_header_value(head, "x-empty"), "");
  EXPECT_EQ(find_header_value(head, "cookie"), std::nullopt);
  // Bare LF line ends are accepted too.
  EXPECT_EQ(find_header_value("GET / HTTP/1.1\nRange: bytes=1-2\n\n", "range"), "bytes=1-2");
}

TEST(RequestLine, TakesTheFirstTwoWordsAndDropsTheQuery) {
  const auto line = parse_request_line("GET /media/a.png?v=17 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->method, "GET");
  EXPECT_EQ(line->target, "/media/a.png?v=17");
  EXPECT_EQ(path_of_target(line->target), "/media/a.png");
  EXPECT_EQ(path_of_target("/video"), "/video");
  // A line with fewer than two words gives no result.
  EXPECT_FALSE(parse_request_line("GET\r\n\r\n"));
  EXPECT_FALSE(parse_request_line(" \r\n\r\n"));
}

}  // namespace
}  // namespace fernwick::media
