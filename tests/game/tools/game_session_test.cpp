#include "game/tools/game_session.h"

#include <gtest/gtest.h>

#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::game::tools {
namespace {

TEST(FetchGameSessionTest, ASessionOrAWarningAndNone) {
  struct Case {
    const char* label;
    test::FakeResponse served;
    bool session;
  };
  const Case cases[] = {
      {"a session", test::FakeResponse::json(R"({"access_token":"gs","uuid":"u-1","name":"Nick"})"),
       true},
      {"refused", test::FakeResponse::text(401, "expired"), false},
      {"not a session", test::FakeResponse::json(R"({"token":1})"), false},
  };
  for (const auto& c : cases) {
    test::FakeHttpServer server;
    server.on("GET", "/api/v1/skins/public/skins/me/session").reply(c.served);
    test::LogCapture captured;
    const auto session =
        test::run_async(fetch_game_session(server.url("/api/v1/skins"), "product-token"));
    EXPECT_EQ(session.has_value(), c.session) << c.label;
    const auto requests = server.requests("/api/v1/skins/public/skins/me/session");
    ASSERT_EQ(requests.size(), 1u) << c.label;
    EXPECT_EQ(requests[0].header("authorization"), "Bearer product-token") << c.label;
    if (session) {
      EXPECT_EQ(session->access_token, "gs");
      EXPECT_EQ(session->name, "Nick");
      continue;
    }
    bool warned = false;
    for (const auto& record : captured.records()) {
      warned = warned || record.text.starts_with("skins: could not obtain a game session: ");
    }
    EXPECT_TRUE(warned) << c.label;
  }
}

}  // namespace
}  // namespace fernwick::game::tools
