/*
 * Checks how expired Microsoft tokens are renewed against a fake identity service, with an
 * AccountList that counts saves instead of writing a file. The tests enter either through
 * ensure_fresh_microsoft_token, which answers a game token or throws, or through refresh_accounts,
 * which goes over the accounts and records failures as a mark on the entry. Results are read back
 * from the list, because the refresh writes them there.
 */
#include "accounts/microsoft/microsoft_refresh.h"

#include <gtest/gtest.h>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "accounts/offline/free_profile.h"
#include "support/fakes/fake_microsoft_services.h"
#include "support/run_async.h"

namespace fernwick::accounts::microsoft {
namespace {

using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;

// Both tokens ran out an hour ago, so a refresh has to go through the service. Each call makes a
// new id, so two calls give two separate accounts.
records::MicrosoftProfile expired_account() {
  records::MicrosoftProfile p;
  p.username = "Steve";
  p.unique_id = offline::new_free_profile("").unique_id;
  const auto past = records::now_utc() - 1h;
  p.minecraft_token = {"old-game", past};
  p.microsoft_token = {"old-access", "stored-refresh", past};
  p.played_time = 7;
  return p;
}

// Members are initialised in the order they are declared, not in that of the initialiser list. The
// services and the list must therefore stay above refresh, which is built from both, and saves
// above the list whose callback counts in it.
struct RefreshFixture {
  explicit RefreshFixture(records::MicrosoftProfile account, std::chrono::milliseconds delay = 0ms)
      : services(delay),
        list(
            records::ProfilesConfiguration{{account}, account.unique_id},
            [this](const records::ProfilesConfiguration&) { ++saves; }, nullptr),
        refresh(list, services.endpoints(), [] { return std::string("client"); }),
        id(account.unique_id) {}

  // Looks the account up anew each time, so a test sees the present entry; the id must still be in
  // the list, as the result is dereferenced unchecked.
  records::MicrosoftProfile stored() const { return *list.find_microsoft(id); }

  test::FakeMicrosoftServices services;
  int saves = 0;
  accounts::AccountList list;
  MicrosoftRefresh refresh;
  records::Uuid id;
};

// The delay of 150 ms keeps the first exchange open while the second call arrives. The second has
// to share its result: both get the same token from one grant and one save.
TEST(MicrosoftRefreshTest, RacingRefreshesRedeemTheRefreshTokenOnce) {
  RefreshFixture f(expired_account(), 150ms);
  const auto [first, second] =
      test::run_async([&]() -> boost::asio::awaitable<std::tuple<std::string, std::string>> {
        // Between awaitables, && runs both at once and finishes when both have, giving their
        // results as a tuple.
        co_return co_await (f.refresh.ensure_fresh_microsoft_token(f.id) &&
                            f.refresh.ensure_fresh_microsoft_token(f.id));
      }());
  EXPECT_EQ(first, "fake-game-token-1");
  EXPECT_EQ(second, "fake-game-token-1");
  EXPECT_EQ(f.services.grants.load(), 1);
  EXPECT_EQ(f.saves, 1);
  const auto form = f.services.server.requests("/oauth20_token.srf").at(0).body;
  EXPECT_EQ(form, "client_id=client&grant_type=refresh_token&refresh_token=stored-refresh");
}

TEST(MicrosoftRefreshTest, RefreshWritesOnlyTokensIntoTheCurrentEntry) {
  RefreshFixture f(expired_account(), 150ms);
  test::run_async([&]() -> boost::asio::awaitable<void> {
    // The play time changes while the refresh waits 150 ms for its answer. If the refresh wrote
    // back the whole profile it had read at the start, the 1000 would fall back to 7.
    co_await (f.refresh.refresh_accounts() && [&]() -> boost::asio::awaitable<void> {
      f.list.update_microsoft_account(f.id,
                                      [](records::MicrosoftProfile& p) { p.played_time = 1000; });
      co_return;
    }());
  }());
  const auto stored = f.stored();
  EXPECT_EQ(stored.played_time, 1000);
  EXPECT_EQ(stored.microsoft_token.refresh_token, "fake-ms-refresh-1");
  EXPECT_EQ(stored.minecraft_token.access_token, "fake-game-token-1");
  // The two expiry times are kept apart: the game token is good for more than 23 hours, the
  // Microsoft one for less than 2.
  EXPECT_GT(stored.minecraft_token.expires_at, records::now_utc() + 23h);
  EXPECT_LT(stored.microsoft_token.expires_at, records::now_utc() + 2h);
}

TEST(MicrosoftRefreshTest, TransientFailuresKeepTheAccountValidAndRejectionsMarkIt) {
  struct Case {
    test::FakeResponse answer;
    bool invalid_after;
  };
  // An overloaded service or a lost connection says nothing about the account, so it stays valid
  // and can be tried again. A rejected grant marks it, and so does a 200 answer that brings no
  // refresh token.
  const Case cases[] = {
      {test::FakeResponse::text(503, "down"), false},
      {test::FakeResponse::text(429, "slow down"), false},
      {test::FakeResponse::drop(), false},
      {test::FakeResponse::json(R"({"error":"invalid_grant"})", 400), true},
      {test::FakeResponse::json(R"({"access_token":"a","expires_in":3600})"), true},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that a mark from one cannot leak into the next.
    RefreshFixture f(expired_account());
    f.services.server.on("POST", "/oauth20_token.srf").reply(c.answer);
    test::run_async(f.refresh.refresh_accounts());
    EXPECT_EQ(f.stored().invalid_token, c.invalid_after) << c.answer.status;
    // Whatever the failure, the stored refresh token is not overwritten.
    EXPECT_EQ(f.stored().microsoft_token.refresh_token, "stored-refresh");
  }
}

TEST(MicrosoftRefreshTest, EachAccountKeepsItsOwnOutcome) {
  records::MicrosoftProfile reachable = expired_account();
  records::MicrosoftProfile unreachable = expired_account();
  // The refresh token is sent in the form body, so the word "unlucky" lets the handler below tell
  // the two accounts apart and drop just this one's connection.
  unreachable.microsoft_token.refresh_token = "refresh-of-the-unlucky";
  RefreshFixture f(reachable);
  f.list.add_microsoft_account(unreachable);
  f.services.server.on("POST", "/oauth20_token.srf").reply_with([](const test::RecordedRequest& r) {
    if (r.body.find("unlucky") != std::string::npos) return test::FakeResponse::drop();
    return test::FakeResponse::json(
        R"({"access_token":"fresh-access","refresh_token":"fresh-refresh","expires_in":3600})");
  });
  test::run_async(f.refresh.refresh_accounts());
  // One account's dropped connection must not hold up the other: this one has its new tokens,
  // while the second keeps its old one and is not marked.
  EXPECT_EQ(f.stored().microsoft_token.refresh_token, "fresh-refresh");
  const auto other = *f.list.find_microsoft(unreachable.unique_id);
  EXPECT_EQ(other.microsoft_token.refresh_token, "refresh-of-the-unlucky");
  EXPECT_FALSE(other.invalid_token);
}

TEST(MicrosoftRefreshTest, SuccessClearsAnEarlierInvalidMarkAndFreshAccountsSendNothing) {
  records::MicrosoftProfile marked = expired_account();
  marked.invalid_token = true;
  RefreshFixture f(marked);
  test::run_async(f.refresh.refresh_accounts());
  EXPECT_FALSE(f.stored().invalid_token);
  // The first round left fresh tokens, so this one asks for nothing and the grant count stays at
  // 1. The last call is then answered from the stored game token.
  test::run_async(f.refresh.refresh_accounts());
  EXPECT_EQ(f.services.grants.load(), 1);
  EXPECT_EQ(test::run_async(f.refresh.ensure_fresh_microsoft_token(f.id)), "fake-game-token-1");
}

// Both tokens are still valid for 30 minutes, yet they are renewed: a token has to outlast a
// margin, not merely be unexpired, so that it does not run out during use.
TEST(MicrosoftRefreshTest, GameTokenWithinTheMarginIsRenewedFirst) {
  records::MicrosoftProfile soon = expired_account();
  soon.minecraft_token.expires_at = records::now_utc() + 30min;
  soon.microsoft_token.expires_at = records::now_utc() + 30min;
  RefreshFixture f(soon);
  EXPECT_EQ(test::run_async(f.refresh.ensure_fresh_microsoft_token(f.id)), "fake-game-token-1");
}

TEST(MicrosoftRefreshTest, FailuresAnswerTheirTextsWithoutBodies) {
  RefreshFixture f(expired_account());
  // The answer repeats the refresh token on purpose; the expected text ends in "(body withheld)",
  // which shows that the body does not reach the message.
  f.services.server.on("POST", "/oauth20_token.srf")
      .reply(test::FakeResponse::json(R"({"error":"invalid_grant","leak":"stored-refresh"})", 400));
  try {
    (void)test::run_async(f.refresh.ensure_fresh_microsoft_token(f.id));
    // Reached when nothing was thrown, which would otherwise let the test pass without checking a
    // text.
    ADD_FAILURE();
  } catch (const accounts::AccountsError& e) {
    EXPECT_STREQ(
        e.what(),
        "Refresh token error: Token refresh failed: HTTP 400 Bad Request — (body withheld)");
  }
  // Now the token step succeeds, so the failure comes from the later Xbox step and carries that
  // step's prefix.
  f.services.server.on("POST", "/oauth20_token.srf")
      .reply(test::FakeResponse::json(R"({"access_token":"a"})"));
  f.services.server.on("POST", "/xsts/authorize")
      .reply(test::FakeResponse::json(R"({"XErr":2148916233})", 401));
  try {
    (void)test::run_async(f.refresh.ensure_fresh_microsoft_token(f.id));
    ADD_FAILURE();
  } catch (const accounts::AccountsError& e) {
    EXPECT_STREQ(e.what(),
                 "Microsoft login error: Xbox sign-in failed (HTTP 401 Unauthorized): this "
                 "Microsoft account has no Xbox profile — "
                 "sign in at xbox.com once to create one — (body withheld)");
  }
  // An id that is not in the list gets a text of its own, without the prefix of a service step.
  const auto unknown = offline::new_free_profile("").unique_id;
  try {
    (void)test::run_async(f.refresh.ensure_fresh_microsoft_token(unknown));
    ADD_FAILURE();
  } catch (const accounts::AccountsError& e) {
    EXPECT_STREQ(e.what(), "Microsoft аккаунт не найден");
  }
}

}  // namespace
}  // namespace fernwick::accounts::microsoft
