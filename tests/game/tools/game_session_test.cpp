/*
 * Calls fetch_game_session against a local HTTP server and checks both what it returns and what it
 * logs. Each case serves one answer: a readable one has to give a session, any other one a warning
 * with the status and size but none of the content. The request itself is checked for every case,
 * before the two outcomes part.
 */
#include "game/tools/game_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::game::tools {
namespace {

TEST(FetchGameSessionTest, ASessionOrAWarningThatShowsNoPartOfTheAnswer) {
  struct Case {
    const char* label;
    test::FakeResponse served;
    std::string warning;  ///< empty: a session is answered
  };
  // Answers that do not read as a session but hold its token all the same.
  const std::string unreadable = R"({"access_token":"gs-secret","uuid":7,"name":"Nick"})";
  // This body is 46 bytes and the one above 51, the sizes their warnings must report. Changing
  // either text means changing its expected number too.
  const std::string refused = R"({"error":"expired","access_token":"gs-secret"})";
  const std::string prefix = "skins: could not obtain a game session: ";
  const Case cases[] = {
      {"a session", test::FakeResponse::json(R"({"access_token":"gs","uuid":"u-1","name":"Nick"})"),
       ""},
      {"refused", test::FakeResponse::text(401, refused),
       prefix + "HTTP 401 Unauthorized, answer of 46 bytes"},
      {"not a session", test::FakeResponse::json(unreadable),
       prefix + "HTTP 200 OK, answer of 51 bytes"},
      {"not JSON", test::FakeResponse::text(200, "gs-secret"),
       prefix + "HTTP 200 OK, answer of 9 bytes"},
  };
  for (const auto& c : cases) {
    test::FakeHttpServer server;
    server.on("GET", "/api/v1/skins/public/skins/me/session").reply(c.served);
    // Has to exist before the fetch, or the warning would not be captured.
    test::LogCapture captured;
    const auto session =
        test::run_async(fetch_game_session(server.url("/api/v1/skins"), "product-token"));
    EXPECT_EQ(session.has_value(), c.warning.empty()) << c.label;
    const auto requests = server.requests("/api/v1/skins/public/skins/me/session");
    // Exactly one request is allowed, even after a 401. The assertion also guards the index on the
    // next line.
    ASSERT_EQ(requests.size(), 1u) << c.label;
    EXPECT_EQ(requests[0].header("authorization"), "Bearer product-token") << c.label;
    if (session) {
      EXPECT_EQ(session->access_token, "gs");
      EXPECT_EQ(session->name, "Nick");
      continue;
    }
    std::vector<std::string> texts;
    for (const auto& record : captured.records()) {
      texts.push_back(record.text);
      // Looks at every captured record, since the token could leak through a line other than the
      // expected warning.
      EXPECT_EQ(record.text.find("gs-secret"), std::string::npos) << c.label;
    }
    // The whole text has to be equal, so extra detail added to the warning fails here.
    EXPECT_NE(std::ranges::find(texts, c.warning), texts.end()) << c.label;
  }
}

}  // namespace
}  // namespace fernwick::game::tools
