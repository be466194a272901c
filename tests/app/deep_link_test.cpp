/*
 * Pins down which invitation links are accepted and what session id comes out of them. One test
 * feeds parse_deep_link a table of links with the exact id or nullopt expected; the other checks
 * that deep_links_among filters arguments by scheme alone, leaving the id to the parser.
 */
#include "app/deep_link.h"

#include <gtest/gtest.h>

#include <string>

namespace fernwick::app {
namespace {

TEST(DeepLink, ParsesOnlyValidInvitationLinks) {
  // The longest id accepted: 64 characters pass, 65 are refused.
  const std::string letters64(64, 'q');
  struct Case {
    std::string link;
    std::optional<std::string> id;
  };
  // A non-empty first path segment decides alone: "short" is refused despite a good session value,
  // while "join//x" falls back to the query. Only the query is percent-decoded: abc%64efghij gives
  // abcdefghij, but %61 in the path is refused. The first session value wins, and ids come out in
  // lower case.
  const Case cases[] = {
      {"fernwick://join/ABCDEF1234", "abcdef1234"},
      {"fernwick://join/abc123", std::nullopt},
      {"fernwick://join/" + letters64, letters64},
      {"fernwick://join/" + letters64 + "q", std::nullopt},
      {"fernwick://join?session=abcdefghij", "abcdefghij"},
      {"fernwick://join/?session=abcdefghij", "abcdefghij"},
      {"fernwick://join//x?session=abcdefghij", "abcdefghij"},
      {"fernwick://join/short?session=abcdefghij", std::nullopt},
      {"fernwick://join?other=1&session=Lobby12345&session=zzzzzzzzzz", "lobby12345"},
      {"fernwick://join?session=+abcdefghij+", "abcdefghij"},
      {"fernwick://join?session=%20abcdefghij%C2%A0", "abcdefghij"},
      {"fernwick://join?session=%E3%80%80abcdefghij", "abcdefghij"},
      {"fernwick://join?session=abc%64efghij", "abcdefghij"},
      {"fernwick://join?sess%69on=abcdefghij", "abcdefghij"},
      {"fernwick://join?session", std::nullopt},
      {"fernwick://join?session=", std::nullopt},
      {"fernwick://join?session=++++", std::nullopt},
      {"fernwick://join", std::nullopt},
      {"fernwick://join/abc-def-ghij", std::nullopt},
      {"fernwick://join/%61bcdefghij", std::nullopt},
      {"fernwick://join/abcdefghij/extra", "abcdefghij"},
      {"fernwick://JOIN/abcdefghij", std::nullopt},
      {"FERNWICK://join/abcdefghij", "abcdefghij"},
      {"fernwick://lobby/abcdefghij", std::nullopt},
      {"otherscheme://join/abcdefghij", std::nullopt},
      {"fernwick:join/abcdefghij", std::nullopt},
      {"fernwick:///abcdefghij", std::nullopt},
      {"fernwick://join:8080/abcdefghij", "abcdefghij"},
      {" \x01"
       "fernwick://join/abcdefghij\n ",
       "abcdefghij"},
      {"fernwick://join/abcde\tfgh\r\nij", "abcdefghij"},
      {"fernwick://join?x={\"a b\"}&session=abcdefghij", "abcdefghij"},
      {"fernwick://join?session= abcdefghij", "abcdefghij"},
      {"fernwick://join?session=\xE3\x80\x80"
       "abcdefghij",
       "abcdefghij"},
      {"fernwick://join?share=100%&session=abcdefghij", "abcdefghij"},
      {"fernwick://join?session=abc%zzdefghij", std::nullopt},
      {"fernwick://join/abcdefghij#one#two", "abcdefghij"},
      {"fernwick://join/abc defghij", std::nullopt},
      {"fernwick://join/\xC3\xA9"
       "bcdefghij",
       std::nullopt},
      {"not a link", std::nullopt},
      {"", std::nullopt},
  };
  // The link is printed on failure, since the ids alone would not identify the row.
  for (const auto& c : cases) EXPECT_EQ(parse_deep_link(c.link), c.id) << c.link;
}

TEST(DeepLink, PicksTheLinksOfTheOwnSchemeAmongArguments) {
  const std::vector<std::string> arguments = {"--flag", "fernwick://join/abcdefghij",
                                              "https://example.org", "FERNWICK://join/x",
                                              "fernwick"};
  EXPECT_EQ(deep_links_among(arguments),
            (std::vector<std::string>{"fernwick://join/abcdefghij", "FERNWICK://join/x"}));
}

}  // namespace
}  // namespace fernwick::app
