/*
 * Runs choose_auth over a table of account kinds and missing pieces, with fake services in place
 * of the real ones. A case's values go into a FakeNeighbours, whose services() wraps them in
 * callbacks that answer with them. Kinds other than kFernwick have to pass through with no counted
 * request, no session and no agent. For kFernwick the table expects one of three results: session
 * and agent together, an offline fallback, or a localized error.
 */
#include "game/tools/auth_choice.h"

#include <gtest/gtest.h>

#include "support/run_async.h"

namespace fernwick::game::tools {
namespace {

namespace asio = boost::asio;
using launch::AccountKind;

/// The session stage's neighbours, each answering as the case says and counting its calls.
struct FakeNeighbours {
  std::optional<std::string> token;
  bool still_listed = true;
  std::optional<launch::GameSession> session;
  std::optional<std::filesystem::path> agent;
  int requests = 0;

  AuthServices services() {
    AuthServices s;
    // The callbacks capture this and read the fields when they run, so the fake has to outlive the
    // returned services and every coroutine started from them.
    s.session_token = [this]() -> asio::awaitable<std::optional<std::string>> {
      ++requests;
      co_return token;
    };
    // This callback does not raise the request count, so a call to it goes unnoticed by the check
    // for zero requests.
    s.has_product_account = [this] { return still_listed; };
    s.fetch_session =
        [this](std::string given) -> asio::awaitable<std::optional<launch::GameSession>> {
      ++requests;
      // Checks that the token from session_token is passed on unchanged. With no token the
      // comparison is against an empty string.
      EXPECT_EQ(given, token.value_or(""));
      co_return session;
    };
    s.ensure_agent = [this]() -> asio::awaitable<std::optional<std::filesystem::path>> {
      ++requests;
      co_return agent;
    };
    s.agent_api_root = "https://skins.example/api/v1/skins/";
    return s;
  }
};

TEST(ChooseAuthTest, EachAccountKindAndEachMissingPiece) {
  const launch::GameSession session{"session-token", "5f0c0f6b-aaaa-bbbb-cccc-000011112222",
                                    "Nick"};
  struct Case {
    const char* label;
    AccountKind kind;
    std::optional<std::string> token;
    bool still_listed;
    std::optional<launch::GameSession> session;
    std::optional<std::filesystem::path> agent;
    const char* error;  // the page key the launch fails with
    bool offline;
    bool with_agent;
  };
  // The pieces a case does not test stay filled in, so the result can be traced to what differs.
  // The signed-out case still has a session and an agent ready, yet must fail, because its token
  // is absent and its account is no longer listed. The refused case keeps both of those and lacks
  // only the session, which gives the offline fallback.
  const Case cases[] = {
      {"Microsoft: untouched", AccountKind::kMicrosoft, "t", true, session, "/a.jar", nullptr,
       false, false},
      {"offline: untouched", AccountKind::kFree, "t", true, session, "/a.jar", nullptr, false,
       false},
      {"ours with session and agent", AccountKind::kFernwick, "t", true, session, "/a.jar", nullptr,
       false, true},
      {"ours refused by the skin service, still listed", AccountKind::kFernwick, "t", true,
       std::nullopt, "/a.jar", nullptr, true, false},
      {"ours signed out by its session policy", AccountKind::kFernwick, std::nullopt, false,
       session, "/a.jar", "game.error.fernwickSessionUnavailable", false, false},
      {"ours with a session but no agent", AccountKind::kFernwick, "t", true, session, std::nullopt,
       "game.error.authlibUnavailable", false, false},
  };
  for (const auto& c : cases) {
    // Aggregate initialization follows the field order of FakeNeighbours; requests is left out and
    // starts at 0 for each case.
    FakeNeighbours neighbours{c.token, c.still_listed, c.session, c.agent};
    const auto services = neighbours.services();
    const auto choice = test::run_async(choose_auth(c.kind, services));
    if (c.kind != AccountKind::kFernwick) {
      EXPECT_EQ(neighbours.requests, 0) << c.label;
    }
    if (c.error) {
      ASSERT_FALSE(choice) << c.label;
      EXPECT_EQ(choice.error().kind(), launch::GameErrorKind::kLocalized) << c.label;
      EXPECT_STREQ(choice.error().what(), c.error) << c.label;
      // A failed choice holds no value, so the checks below must not dereference it.
      continue;
    }
    ASSERT_TRUE(choice) << c.label;
    EXPECT_EQ(choice->offline_fallback, c.offline) << c.label;
    EXPECT_EQ(choice->agent_jar.has_value(), c.with_agent) << c.label;
    // Session and agent are expected together or not at all, hence the same flag for both.
    EXPECT_EQ(choice->session.has_value(), c.with_agent) << c.label;
    if (c.with_agent) {
      EXPECT_EQ(*choice->agent_jar, "/a.jar") << c.label;
      EXPECT_EQ(choice->agent_api_root, "https://skins.example/api/v1/skins/") << c.label;
      EXPECT_EQ(choice->session->access_token, "session-token") << c.label;
    }
  }
}

}  // namespace
}  // namespace fernwick::game::tools
