/*
 * Runs the product sign-in against a fake account service, with a fake browser on its own threads.
 * Each sign-in binds a loopback address, hands the authorization address to open_url, reports it
 * through show_address if that is set, and waits up to browser_wait for a redirect with its state.
 * It then exchanges the code, reads the account and stores it in the list. The tests cover the
 * full trip, a timeout, a refusal and openers that fail at once or later. Because threads and
 * callbacks overlap, the headless tests guard what they share with a mutex.
 */
#include "accounts/service/service_sign_in.h"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "accounts/callback/result_page.h"
#include "accounts/offline/free_profile.h"
#include "serde/json.h"
#include "support/event_recorder.h"
#include "support/fakes/fake_account_service.h"
#include "support/http_fetch.h"
#include "support/run_async.h"
#include "support/wait_until.h"

namespace fernwick::accounts::service {
namespace {

using namespace std::chrono_literals;

/// A browser that follows the authorization address to the fake service and back.
struct FakeBrowser {
  // Records each address, even when it is not followed. The visit runs on its own thread because
  // it ends only when the sign-in answers the redirect, and that sign-in is the caller of this
  // method; fetching here would hold it up.
  void open(const std::string& url) {
    opened.push_back(url);
    if (!follow) return;
    visits.emplace_back([url] {
      const auto consent = test::http_fetch(url);
      (void)test::http_fetch(consent.header("Location").value_or(""));
    });
  }
  // Joins every visit, since destroying a std::thread that is still joinable ends the program.
  ~FakeBrowser() {
    for (auto& visit : visits) visit.join();
  }
  bool follow = true;
  std::vector<std::string> opened;
  std::vector<std::thread> visits;
};

// Starts with one free account in the list, so the product account is added beside an existing
// one. The list's save callback does nothing, which keeps these tests off the disk.
struct ServiceSignInFixture {
  ServiceSignInFixture()
      : accounts(
            records::ProfilesConfiguration{{offline::generate_free_profile()}, {}},
            [](const records::ProfilesConfiguration&) {}, &events),
        sign_in({.accounts = accounts,
                 .auth_base_url = [this] { return service.base(); },
                 .open_url = [this](const std::string& url, auto) { browser.open(url); },
                 .announce_change =
                     [this](const std::optional<FernwickAccount>& a) { changes.push_back(a); },
                 .browser_wait = 2s}) {}

  test::FakeAccountService service;
  test::EventRecorder events;
  // Declared after events, because the list is given a pointer to that recorder.
  accounts::AccountList accounts;
  // Declared after the service, so its destructor joins the visits while the service they fetch
  // from still exists.
  FakeBrowser browser;
  std::vector<std::optional<FernwickAccount>> changes;
  ServiceSignIn sign_in;
};

TEST(ServiceSignInTest, BrowserRoundTripStoresTheProductAccount) {
  ServiceSignInFixture f;
  const FernwickAccount account = test::run_async(f.sign_in.sign_in());
  EXPECT_EQ(account.id, test::FakeAccountService::kAccountId);
  EXPECT_EQ(account.nickname, "nick");
  const auto stored = f.accounts.find_fernwick();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->session.refresh_token, "fake-svc-refresh-1");
  EXPECT_EQ(f.events.count("profile:created"), 1u);
  ASSERT_EQ(f.changes.size(), 1u);
  const auto exchange = f.service.server.requests("/api/v1/auth/oauth/token").at(0).body;
  // The code contains a plus, which must reach the exchange unchanged; read as a space it would
  // arrive as "svc code".
  EXPECT_NE(exchange.find(R"("grantType":"AUTHORIZATION_CODE","code":"svc+code")"),
            std::string::npos)
      << exchange;
  // The match stops after the encoded colon because the port that follows is not known in advance.
  EXPECT_NE(f.browser.opened.at(0).find(
                "client_id=fernwick-launcher&redirect_uri=http%3A%2F%2F127.0.0.1%3A"),
            std::string::npos);
  // The account is read with the access token that the exchange just returned.
  EXPECT_EQ(f.service.server.requests("/api/v1/auth/me").at(0).header("Authorization"),
            "Bearer " + test::FakeAccountService::access_token(1));
}

TEST(ServiceSignInTest, BrowserThatNeverReturnsEndsTheWaitAndFreesTheSlot) {
  ServiceSignInFixture f;
  f.browser.follow = false;
  // A second sign-in object on the same list with a wait of only 100 ms, so the timeout comes
  // quickly.
  ServiceSignIn quick({.accounts = f.accounts,
                       .auth_base_url = [&] { return f.service.base(); },
                       .open_url = [&](const std::string& url, auto) { f.browser.open(url); },
                       .announce_change = {},
                       .browser_wait = 100ms});
  try {
    (void)test::run_async(quick.sign_in());
    ADD_FAILURE();
  } catch (const ServiceSignInError& e) {
    EXPECT_STREQ(e.what(), "Вход не завершён: браузер не вернулся вовремя");
  }
  // The exception alone would not prove that the slot is free, since asking again while a sign-in
  // waits also throws this type. The two differing addresses below show that a new sign-in was
  // started.
  EXPECT_THROW((void)test::run_async(quick.sign_in()), ServiceSignInError);
  EXPECT_EQ(f.browser.opened.size(), 2u);
  EXPECT_NE(f.browser.opened[0], f.browser.opened[1]) << "a fresh sign-in, not a reopened page";
  EXPECT_FALSE(f.accounts.find_fernwick().has_value());
}

// The redirect carries the state but no code (the player refused at the service): the sign-in
// ends as cancelled and that request is told so. A request with another state before it got
// the mismatch page and changed nothing; no code was ever exchanged.
TEST(ServiceSignInTest, OnlyTheStateEndsTheWaitAndWithoutACodeItCancels) {
  ServiceSignInFixture f;
  // Filled by the player thread and read only after it has been joined, so no lock is needed.
  std::vector<test::FetchedResponse> answers;
  std::thread player;
  ServiceSignIn refused(
      {.accounts = f.accounts,
       .auth_base_url = [&] { return f.service.base(); },
       .open_url =
           [&](const std::string& url, auto) {
             // The address is copied into the thread because the reference passed to the opener
             // need not last as long as the thread does.
             player = std::thread([&answers, url] {
               const auto query = url.substr(url.find('?') + 1);
               const std::string back =
                   test::FakeMicrosoftServices::query_value(query, "redirect_uri");
               // The wrong state comes with a code and is still refused, so a code does not make
               // up for a state that fails to match. Both requests run in sequence on one thread,
               // which fixes the order of the answers.
               answers.push_back(test::http_fetch(back + "?state=other&code=c"));
               answers.push_back(test::http_fetch(
                   back + "?state=" + test::FakeMicrosoftServices::query_value(query, "state")));
             });
           },
       .announce_change = {},
       .browser_wait = 10s});
  try {
    (void)test::run_async(refused.sign_in());
    ADD_FAILURE();
  } catch (const ServiceSignInError& e) {
    EXPECT_STREQ(e.what(), "Вход отменён");
  }
  player.join();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].status, 400u);
  EXPECT_NE(answers[0].body.find(callback::kMismatchMessage), std::string::npos);
  EXPECT_EQ(answers[1].status, 400u);
  EXPECT_NE(answers[1].body.find(callback::kCancelledMessage), std::string::npos);
  // Neither request may lead to an exchange, not even the first one, which carried a code.
  EXPECT_TRUE(f.service.server.requests("/api/v1/auth/oauth/token").empty());
  EXPECT_FALSE(f.accounts.find_fernwick().has_value());
}

// Without a desktop the opener fails: the sign-in does not, it shows the page its address and
// waits for the user to open it by hand; a second sign-in meanwhile shows the same address again.
TEST(ServiceSignInTest, WithoutADesktopThePageGetsTheAddressAndTheSignInWaitsForIt) {
  ServiceSignInFixture f;
  // Guards shown, which show_address fills while the user thread polls it.
  std::mutex mutex;
  std::vector<SignInAddress> shown;
  ServiceSignIn headless({.accounts = f.accounts,
                          .auth_base_url = [&] { return f.service.base(); },
                          .open_url = [](const std::string& url, auto) -> void {
                            throw Error("No desktop session to open " + url + " in");
                          },
                          .show_address =
                              [&](const SignInAddress& address) {
                                std::lock_guard lock(mutex);
                                shown.push_back(address);
                              },
                          .announce_change = {},
                          .browser_wait = 10s});
  std::thread user([&] {
    // Returns a copy made under the lock, so the caller never holds a reference into a vector that
    // may grow.
    const auto address = [&]() -> std::optional<SignInAddress> {
      std::lock_guard lock(mutex);
      if (shown.empty()) return std::nullopt;
      return shown.front();
    };
    // Waits until the first sign-in has shown its address. Started any earlier, the second call
    // below could become the waiting sign-in itself, and the two would swap roles.
    ASSERT_TRUE(test::wait_until([&] { return address().has_value(); }, 10s));
    try {
      (void)test::run_async(headless.sign_in());
      ADD_FAILURE() << "a second sign-in while one waits";
    } catch (const ServiceSignInError& e) {
      EXPECT_STREQ(e.what(), "Ссылка снова открыта в браузере");
    }
    // The address is opened by hand only now, since a visit before the second sign-in would have
    // ended the wait it is meant to run into.
    f.browser.open(address()->url);
  });
  // Blocks this thread until the visit started by the user thread brings the code back.
  const FernwickAccount account = test::run_async(headless.sign_in());
  user.join();
  EXPECT_EQ(account.nickname, "nick");
  EXPECT_TRUE(f.accounts.find_fernwick().has_value());
  // One entry comes from the waiting sign-in and one from the second attempt, which reports the
  // same address again and starts nothing new.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[0].opened);
  EXPECT_EQ(shown[1].url, shown[0].url) << "the waiting sign-in's address, shown again";
  EXPECT_NE(shown[0].url.find("/oauth/authorize?client_id=fernwick-launcher"), std::string::npos);
  EXPECT_EQ(serde::to_json(shown[0]), R"({"url":")" + shown[0].url + R"(","opened":false})");
}

// The opener took the address but learns later that no browser came up (xdg-open failed): the
// page, told first that the browser opened, is told again that it did not, and the sign-in
// waits for the address opened by hand.
TEST(ServiceSignInTest, AnOpenerThatFailsLaterTellsThePageTheBrowserDidNotOpen) {
  ServiceSignInFixture f;
  // Guards both shown and failed, which the sign-in's callbacks write and the opener thread reads.
  std::mutex mutex;
  std::vector<SignInAddress> shown;
  std::function<void(const std::string&)> failed;
  ServiceSignIn watched({.accounts = f.accounts,
                         .auth_base_url = [&] { return f.service.base(); },
                         .open_url =
                             [&](const std::string&, std::function<void(const std::string&)> later) {
                               std::lock_guard lock(mutex);
                               // Keeps the callback through which an opener reports a failure
                               // after it has already returned, so the test can choose when that
                               // happens.
                               failed = std::move(later);
                             },
                         .show_address =
                             [&](const SignInAddress& address) {
                               std::lock_guard lock(mutex);
                               shown.push_back(address);
                             },
                         .announce_change = {},
                         .browser_wait = 10s});
  std::thread opener([&] {
    const auto count = [&] {
      std::lock_guard lock(mutex);
      return shown.size();
    };
    // The first notice says that the browser opened, which is known only once open_url has
    // returned; by then failed has been set.
    ASSERT_TRUE(test::wait_until([&] { return count() == 1; }, 10s));
    std::function<void(const std::string&)> report;
    {
      std::lock_guard lock(mutex);
      // Copied under the lock and called outside it. The report leads to show_address, which takes
      // the same mutex, and a std::mutex must not be locked twice by one thread.
      report = failed;
    }
    report("xdg-open exited with code 3");
    // Waits for the corrected notice before the address is visited; otherwise the sign-in could
    // finish first and the second notice would not come.
    ASSERT_TRUE(test::wait_until([&] { return count() == 2; }, 10s));
    std::string url;
    {
      std::lock_guard lock(mutex);
      url = shown.back().url;
    }
    f.browser.open(url);
  });
  const FernwickAccount account = test::run_async(watched.sign_in());
  opener.join();
  EXPECT_EQ(account.nickname, "nick");
  // After the join no other test thread touches shown. The first entry says the browser opened and
  // the second that it did not, both with the same address.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].opened);
  EXPECT_FALSE(shown[1].opened);
  EXPECT_EQ(shown[1].url, shown[0].url);
  // Once the sign-in is over, a late report changes nothing.
  failed("xdg-open exited with code 3");
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace fernwick::accounts::service
