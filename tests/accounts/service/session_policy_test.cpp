/*
 * Checks when SessionPolicy reuses a stored token, refreshes it or signs the account out, using a
 * fake account service. Each test builds a PolicyFixture around one stored profile whose expiry
 * times select the case, then runs the policy's coroutines to completion. Outcomes are read from
 * the returned token, the account list, the recorded changes and the requests the service
 * received. A scripted answer has to be in place before the call that triggers its request.
 */
#include "accounts/service/session_policy.h"

#include <gtest/gtest.h>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "accounts/offline/free_profile.h"
#include "net/http/http_error.h"
#include "support/event_recorder.h"
#include "support/fakes/fake_account_service.h"
#include "support/run_async.h"

namespace fernwick::accounts::service {
namespace {

using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;

records::FernwickProfile product(std::optional<records::UtcNanos> access_expiry,
                                 std::optional<records::UtcNanos> refresh_expiry = std::nullopt) {
  records::FernwickProfile p;
  p.username = "nick";
  std::string error;
  p.unique_id = *records::Uuid::parse(test::FakeAccountService::kAccountId, error);
  p.played_time = 77;
  // The "stored-" tokens differ from those the fake service issues, so assertions can tell a
  // reused token from a refreshed one.
  p.session = {"stored-access", access_expiry, "stored-refresh", refresh_expiry};
  return p;
}

struct PolicyFixture {
  explicit PolicyFixture(records::FernwickProfile account, std::chrono::milliseconds delay = 0ms)
      : service(delay),
        accounts(
            records::ProfilesConfiguration{{offline::generate_free_profile(), account},
                                           account.unique_id},
            [](const records::ProfilesConfiguration&) {}, &events),
        policy({accounts, [this] { return service.base(); },
                [this](const std::optional<FernwickAccount>& a) { changes.push_back(a); }}) {}

  std::optional<std::string> ensure() { return test::run_async(policy.ensure_session()); }

  // Declaration order matters: accounts takes the address of events, and policy is given accounts.
  // The policy's callback appends to changes, which is constructed after it, so that callback may
  // run only once the fixture is complete.
  test::FakeAccountService service;
  test::EventRecorder events;
  accounts::AccountList accounts;
  SessionPolicy policy;
  std::vector<std::optional<FernwickAccount>> changes;
};

TEST(SessionPolicyTest, TokenIsUsedUntilItsLastMinute) {
  // The spare second covers the time until the policy checks: 61 s is still outside the last
  // minute, 59 s is inside it, and a missing expiry also counts as due.
  PolicyFixture fresh(product(records::now_utc() + 61s));
  EXPECT_EQ(fresh.ensure(), "stored-access");
  EXPECT_EQ(fresh.service.grants.load(), 0);
  for (auto expiry :
       {std::optional(records::now_utc() + 59s), std::optional<records::UtcNanos>()}) {
    PolicyFixture due(product(expiry));
    EXPECT_EQ(due.ensure(), test::FakeAccountService::access_token(1));
    EXPECT_EQ(due.service.grants.load(), 1);
    const auto stored = due.accounts.find_fernwick();
    EXPECT_EQ(stored->session.refresh_token, "fake-svc-refresh-1");
    // A refresh replaces the session but keeps the played time, and raises no event.
    EXPECT_EQ(stored->played_time, 77);
    EXPECT_EQ(due.events.events().size(), 0u);
    EXPECT_EQ(due.service.server.requests("/api/v1/auth/oauth/token").at(0).body,
              R"({"grantType":"REFRESH_TOKEN","refreshToken":"stored-refresh"})");
  }
}

TEST(SessionPolicyTest, RacingCallersShareOneRefresh) {
  PolicyFixture f(product(records::now_utc() - 1s), 100ms);
  // The coroutine uses the captures of this temporary lambda, which lives until the full
  // expression ends, so run_async must finish it before returning.
  const auto both = test::run_async(
      [&]() -> boost::asio::awaitable<
                std::tuple<std::optional<std::string>, std::optional<std::string>>> {
        co_return co_await (f.policy.ensure_session() && f.policy.ensure_session());
      }());
  EXPECT_EQ(std::get<0>(both), std::get<1>(both));
  EXPECT_EQ(f.service.grants.load(), 1);
}

TEST(SessionPolicyTest, RefusalSignsOutAndOtherFailuresKeepTheSession) {
  struct Case {
    test::FakeResponse answer;
    bool signed_out;
  };
  // Not every 4xx is a refusal: 400, 401 and 403 remove the account, while 402, 500 and a dropped
  // connection leave it in place.
  const Case cases[] = {
      {test::FakeResponse::text(401, "no"), true},    {test::FakeResponse::text(403, "no"), true},
      {test::FakeResponse::text(400, "no"), true},    {test::FakeResponse::text(402, "pay"), false},
      {test::FakeResponse::text(500, "down"), false}, {test::FakeResponse::drop(), false}};
  for (const Case& c : cases) {
    PolicyFixture f(product(records::now_utc() - 1s));
    f.service.server.on("POST", "/api/v1/auth/oauth/token").reply(c.answer);
    EXPECT_EQ(f.ensure(), std::nullopt);
    EXPECT_EQ(!f.accounts.find_fernwick().has_value(), c.signed_out) << c.answer.status;
    if (c.signed_out) {
      EXPECT_EQ(f.events.count("profile:removed"), 1u);
      ASSERT_EQ(f.changes.size(), 1u);
      EXPECT_FALSE(f.changes[0].has_value());
    } else {
      // The second call comes straight after the failure and must give up without asking the
      // service, so the request count stays at 1 instead of reaching 2.
      EXPECT_EQ(f.ensure(), std::nullopt);
      EXPECT_EQ(f.service.server.count("/api/v1/auth/oauth/token"), 1u)
          << "pause after a soft failure";
    }
  }
}

TEST(SessionPolicyTest, UnreadableTokenAnswerKeepsItsTokensOutOfTheText) {
  PolicyFixture f(product(records::now_utc() - 1s));
  f.service.server.on("POST", "/api/v1/auth/oauth/token")
      .reply(test::FakeResponse::json(
          R"({"accessToken":"leaked-access","refreshToken":"leaked-refresh"})"));
  try {
    (void)test::run_async(
        request_tokens(net::http::new_request_options("POST", f.service.base() + "/oauth/token")));
    ADD_FAILURE();
  } catch (const net::http::HttpRequestError& e) {
    EXPECT_EQ(std::string(e.what()).find("leaked"), std::string::npos) << e.what();
  }
  // The same unreadable answer reached through the policy is a soft failure: no token, but the
  // account stays.
  EXPECT_EQ(f.ensure(), std::nullopt);
  EXPECT_TRUE(f.accounts.find_fernwick().has_value());
}

TEST(SessionPolicyTest, ExpiredRefreshTokenSignsOutWithoutARequest) {
  // The refresh token expires at the moment the profile is built, so it has run out by the time
  // the policy looks.
  PolicyFixture f(product(records::now_utc() - 1s, records::now_utc()));
  EXPECT_EQ(f.ensure(), std::nullopt);
  EXPECT_FALSE(f.accounts.find_fernwick().has_value());
  EXPECT_EQ(f.service.server.count("/api/v1/auth/oauth/token"), 0u);
  EXPECT_EQ(test::run_async(f.policy.current_account()), std::nullopt);
}

TEST(SessionPolicyTest, LogoutRemovesFirstThenRevokes) {
  PolicyFixture f(product(records::now_utc() + 1h));
  // Dropping the revoke request shows that removing the account does not depend on the service
  // answering.
  f.service.server.on("POST", "/api/v1/auth/oauth/revoke").reply(test::FakeResponse::drop());
  test::run_async(f.policy.logout());
  EXPECT_FALSE(f.accounts.find_fernwick().has_value());
  EXPECT_EQ(f.service.server.requests("/api/v1/auth/oauth/revoke").at(0).body,
            R"({"refreshToken":"stored-refresh"})");
}

}  // namespace
}  // namespace fernwick::accounts::service
