/*
 * Checks how the sign-in callback is read from a raw HTTP request: which request lines count, how
 * code and state are taken from the target, how states are compared, and what page the browser
 * gets back.
 */
#include "accounts/callback/callback_query.h"

#include <gtest/gtest.h>

#include "accounts/callback/result_page.h"

namespace fernwick::accounts::callback {
namespace {

TEST(CallbackQueryTest, ParsesCodeAndStateByTheCallbackRules) {
  struct Case {
    std::string_view target;
    std::optional<std::string> code;
    std::optional<std::string> state;
  };
  // The path plays no part here. For a repeated key the last value wins, and a value runs from the
  // first equals sign, so code=a=b gives a=b. %2B becomes a plus, but a literal plus is not turned
  // into a space. Escapes that are malformed or do not form UTF-8 stay as written, and keys are
  // case-sensitive.
  const Case cases[] = {
      {"/callback?code=abc&state=X", "abc", "X"},
      {"/other?state=X&code=abc", "abc", "X"},
      {"/callback?state=a&state=b", std::nullopt, "b"},
      {"/callback?code&code=a=b", "a=b", std::nullopt},
      {"/callback?state=a%2Bb", std::nullopt, "a+b"},
      {"/callback?state=a+b", std::nullopt, "a+b"},
      {"/callback?state=%zz", std::nullopt, "%zz"},
      {"/callback?state=%FF", std::nullopt, "%FF"},
      {"/callback?Code=1&STATE=2", std::nullopt, std::nullopt},
      {"/callback", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto query = parse_callback_query(c.target);
    EXPECT_EQ(query.code, c.code) << c.target;
    EXPECT_EQ(query.state, c.state) << c.target;
  }
}

TEST(CallbackQueryTest, OnlyAGetOfExactlyThePathCounts) {
  // The query is cut off before the path is compared, so a trailing slash or another case makes a
  // different path. A tab may separate the parts, and the line end may be absent.
  const std::pair<std::string_view, bool> cases[] = {
      {"GET /callback?code=abc&state=X HTTP/1.1\r\n", true},
      {"GET\t/callback HTTP/1.1", true},
      {"POST /callback?code=abc HTTP/1.1", false},
      {"get /callback HTTP/1.1", false},
      {"GET /callback/?code=abc HTTP/1.1", false},
      {"GET /Callback?code=abc HTTP/1.1", false},
      {"GET", false},
      {"", false},
  };
  for (const auto& [request, expected] : cases)
    EXPECT_EQ(is_get_request_for(request, "/callback"), expected) << request;
}

TEST(CallbackQueryTest, StatesMatchOnlyWhenEqual) {
  EXPECT_TRUE(state_matches("abc", "abc"));
  EXPECT_FALSE(state_matches("abd", "abc"));
  // A prefix is not enough, and neither is an empty state.
  EXPECT_FALSE(state_matches("ab", "abc"));
  EXPECT_FALSE(state_matches("", "abc"));
}

TEST(CallbackQueryTest, ResultPageIsOneLineHtml) {
  const std::string page = sign_in_result_page(kSignedInMessage);
  EXPECT_TRUE(page.starts_with(
      "<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>Fernwick</title>"));
  EXPECT_NE(
      page.find(
          "<p>Вход выполнен. Можно вернуться в лаунчер и закрыть эту вкладку.</p></body></html>"),
      std::string::npos);
  EXPECT_EQ(page.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace fernwick::accounts::callback
