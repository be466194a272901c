/*
 * Runs the Microsoft sign-in against fake services. Some tests go through a real loopback listener
 * and a simulated browser, others hand a request head to handle_callback or call complete
 * directly. The path is always entered by an address: asking for one puts a sign-in in waiting, a
 * callback with its state ends the wait, and the code is then exchanged step by step until the
 * account reaches the store callback. The callback port has to be set before an address can be
 * asked for.
 */
#include "accounts/microsoft/sign_in.h"

#include <gtest/gtest.h>

#include "accounts/callback/result_page.h"
#include "accounts/microsoft/callback_listener.h"
#include "accounts/microsoft/credential_errors.h"
#include "accounts/microsoft/pkce.h"
#include "core/runtime.h"
#include "support/fakes/fake_microsoft_services.h"
#include "support/http_fetch.h"
#include "support/run_async.h"

namespace fernwick::accounts::microsoft {
namespace {

// Holds a sign-in without a listener. Its callbacks capture this fixture and write into stored and
// fronted, so a test can see whether an account was delivered and how often the window was called
// to the front.
struct SignInFixture {
  SignInFixture()
      : sign_in({.endpoints = services.endpoints(),
                 .client_id = [] { return std::string("client"); },
                 .store = [this](records::MicrosoftProfile p) { stored.push_back(std::move(p)); },
                 .bring_to_front = [this] { ++fronted; }}) {}

  // Plays the browser's two steps by hand: the consent address must answer 302, and the address in
  // its Location header is then fetched, which delivers the code to the listener. The body of the
  // final page is returned and its status is left in last_status.
  std::string fake_browser_visit(const std::string& authorization_url) {
    const auto consent = test::http_fetch(authorization_url);
    EXPECT_EQ(consent.status, 302u);
    const auto back = test::http_fetch(consent.header("Location").value_or(""));
    last_status = back.status;
    return back.body;
  }

  test::FakeMicrosoftServices services;
  std::vector<records::MicrosoftProfile> stored;
  int fronted = 0;
  unsigned last_status = 0;
  // Declared last because its options take the endpoints from services and its callbacks use the
  // other members. Members are built in this order and destroyed in reverse, so it goes first.
  MicrosoftSignIn sign_in;
};

// Adds a listener that passes each request to the sign-in. The base fixture is complete before
// these members are built, so sign_in exists when the handler starts using it.
struct ListeningFixture : SignInFixture {
  ListeningFixture() : runtime(2), listener(*CallbackListener::bind(runtime.executor())) {
    // The port goes into the redirect address, so it is set here, before a test can ask for an
    // authorization address.
    sign_in.set_callback_port(listener.port());
    spawn_logged(runtime.executor(), "callback", listener.serve([this](std::string request) {
      return sign_in.handle_callback(std::move(request));
    }));
  }
  // Declared before the listener, which is bound on this runtime's executor and is therefore
  // destroyed first.
  Runtime runtime;
  CallbackListener listener;
};

TEST(MicrosoftSignInTest, BrowserRoundTripStoresTheAccount) {
  ListeningFixture f;
  const std::string url = f.sign_in.authorization_url();
  const std::string page = f.fake_browser_visit(url);
  EXPECT_EQ(f.last_status, 200u);
  EXPECT_NE(page.find("Вход выполнен."), std::string::npos);
  ASSERT_EQ(f.stored.size(), 1u);
  const auto& account = f.stored[0];
  EXPECT_EQ(account.username, "Steve");
  EXPECT_EQ(account.unique_id.to_string(), "01234567-89ab-cdef-0123-456789abcdef");
  EXPECT_EQ(account.microsoft_token.refresh_token, "fake-ms-refresh-1");
  EXPECT_EQ(account.minecraft_token.access_token, "fake-game-token-1");
  // The two tokens have separate lifetimes; mixing up their expiry times would break this order.
  EXPECT_LT(account.microsoft_token.expires_at, account.minecraft_token.expires_at);
  EXPECT_EQ(account.skins.size(), 1u);
  EXPECT_EQ(f.fronted, 1);

  const auto authorize = f.services.server.requests("/oauth20_authorize.srf").at(0);
  // OAuth wants the same redirect address in the authorization request and in the token exchange,
  // so it is read from the first here and compared with the second below.
  const std::string redirect =
      test::FakeMicrosoftServices::query_value(authorize.query, "redirect_uri");
  EXPECT_EQ(redirect, "http://127.0.0.1:" + std::to_string(f.listener.port()) + "/callback");
  const auto exchange = f.services.server.requests("/oauth20_token.srf").at(0).body;
  // The verifier appears only in the exchange, while the address the browser saw carried just its
  // hash. Hashing the one must give the other.
  const std::string verifier = test::FakeMicrosoftServices::query_value(exchange, "code_verifier");
  EXPECT_EQ(s256_challenge(verifier),
            test::FakeMicrosoftServices::query_value(authorize.query, "code_challenge"));
  EXPECT_EQ(test::FakeMicrosoftServices::query_value(exchange, "code"), "fake-code");
  EXPECT_EQ(test::FakeMicrosoftServices::query_value(exchange, "redirect_uri"), redirect);
  const auto login = f.services.server.requests("/authentication/login_with_xbox").at(0).body;
  // The identity token joins the user hash and the XSTS token with a semicolon, in the form the
  // Minecraft login expects.
  EXPECT_EQ(login, R"({"identityToken":"XBL3.0 x=hash-xsts;fake-xsts-token"})");
  const auto user = f.services.server.requests("/user/authenticate").at(0).body;
  // The Microsoft access token is sent to Xbox with a "d=" prefix.
  EXPECT_NE(user.find(R"("RpsTicket":"d=fake-ms-access-1")"), std::string::npos);

  // A reload of the success page finds no sign-in waiting: the callback is single-use.
  const auto again = test::http_fetch("http://127.0.0.1:" + std::to_string(f.listener.port()) +
                                      "/callback?code=fake-code&state=x");
  // State x matches nothing, yet the page says that no sign-in is waiting: once the wait is over,
  // a callback carrying a state gets that answer rather than the mismatch page.
  EXPECT_EQ(again.status, 400u);
  EXPECT_NE(again.body.find(std::string(callback::kNotWaitingMessage)), std::string::npos);
  EXPECT_EQ(f.stored.size(), 1u);
}

TEST(MicrosoftSignInTest, CallbacksThatFailACheckGetTheirPages) {
  SignInFixture f;
  // Nothing listens on this port in the test. It only lets addresses be made, since the requests
  // are handed to handle_callback directly.
  f.sign_in.set_callback_port(25000);
  const auto answer = [&](const std::string& target) {
    return test::run_async(f.sign_in.handle_callback("GET " + target + " HTTP/1.1\r\n\r\n"));
  };
  // query_value takes a bare query, so everything up to and including the question mark is cut
  // off.
  const auto state_of = [](const std::string& url) {
    return test::FakeMicrosoftServices::query_value(url.substr(url.find('?') + 1), "state");
  };

  EXPECT_EQ(
      test::run_async(f.sign_in.handle_callback("POST /callback?code=a HTTP/1.1\r\n\r\n")).status,
      "404 Not Found");
  EXPECT_EQ(answer("/favicon.ico").body, "Not found");
  // No sign-in has been started yet, but a callback without a state parameter is already answered
  // as a mismatch, not as "not waiting".
  EXPECT_EQ(answer("/callback?code=a").body.find(std::string(callback::kMismatchMessage)) !=
                std::string::npos,
            true);

  // The tab of a replaced sign-in, and guesses, get the mismatch page and leave the waiting
  // sign-in in place: only its own state ends it (here by a cancel at the login service).
  const std::string first = f.sign_in.authorization_url();
  const std::string second = f.sign_in.authorization_url();
  // The three states are the one replaced by the second address, a made-up one and an empty one.
  // Each is tried while the second sign-in waits.
  for (const std::string& state : {state_of(first), std::string("guess"), std::string()}) {
    const auto reply = answer("/callback?code=a&state=" + state);
    EXPECT_EQ(reply.status, "400 Bad Request") << state;
    EXPECT_NE(reply.body.find(std::string(callback::kMismatchMessage)), std::string::npos) << state;
  }
  // An error with the right state cancels and uses up the waiting sign-in, so the same request
  // sent again finds nothing waiting.
  auto reply = answer("/callback?error=access_denied&state=" + state_of(second));
  EXPECT_NE(reply.body.find(std::string(callback::kCancelledMessage)), std::string::npos);
  reply = answer("/callback?error=access_denied&state=" + state_of(second));
  EXPECT_NE(reply.body.find(std::string(callback::kNotWaitingMessage)), std::string::npos);
  EXPECT_TRUE(f.stored.empty());
  // The count is 1 after the completed sign-in in the next test; here it stays 0 because no
  // callback got as far as a token exchange.
  EXPECT_EQ(f.services.grants.load(), 0);
}

TEST(MicrosoftSignInTest, AGuessedStateOnTheListenerDoesNotVoidTheWaitingSignIn) {
  ListeningFixture f;
  const std::string url = f.sign_in.authorization_url();
  const std::string callback =
      "http://127.0.0.1:" + std::to_string(f.listener.port()) + "/callback?code=x&state=";
  // The second guess has 22 characters, the length of a real state, so a check of length alone
  // would not turn it away.
  for (const char* guess : {"guess", "AAAAAAAAAAAAAAAAAAAAAA"}) {
    const auto refused = test::http_fetch(callback + guess);
    EXPECT_EQ(refused.status, 400u) << guess;
    EXPECT_NE(refused.body.find(std::string(callback::kMismatchMessage)), std::string::npos)
        << guess;
  }
  // The address handed out before the guesses must still lead to a stored account, with one grant
  // in total.
  const std::string page = f.fake_browser_visit(url);
  EXPECT_EQ(f.last_status, 200u) << page;
  EXPECT_EQ(f.stored.size(), 1u);
  EXPECT_EQ(f.services.grants.load(), 1);
}

TEST(MicrosoftSignInTest, CompletionFailuresAnswerTheirTexts) {
  struct Case {
    std::string method;
    std::string route;
    test::FakeResponse answer;
    std::string text;
  };
  // Each row replaces one answer in a chain that otherwise succeeds. Bodies from the token and
  // login steps are withheld, as the invalid_grant row shows: its body repeats the code. The
  // profile step does quote its body. The 307 is reported as a failure and not followed, because
  // following it would send the code and verifier on to another address.
  const Case cases[] = {
      {"POST", "/authentication/login_with_xbox", test::FakeResponse::text(404, "x"),
       "Minecraft login failed: Minecraft login failed (HTTP 404 Not Found): this Microsoft "
       "account does not own "
       "Minecraft: Java Edition — (body withheld)"},
      {"GET", "/minecraft/profile", test::FakeResponse::text(404, "none"),
       "Failed to fetch Microsoft profile: Fetch Minecraft profile failed: HTTP 404 Not Found — "
       "none"},
      {"POST", "/oauth20_token.srf",
       test::FakeResponse::json(R"({"access_token":"a","expires_in":3600})"),
       "Failed to fetch Microsoft profile: Microsoft token response did not include a "
       "refresh_token"},
      {"POST", "/oauth20_token.srf",
       test::FakeResponse::json(R"({"error":"invalid_grant","code":"fake-code"})", 400),
       "Token exchange failed: HTTP 400 Bad Request — (body withheld)"},
      {"POST", "/oauth20_token.srf",
       test::FakeResponse::status_only(307).with_header("Location", "/elsewhere"),
       "Token exchange failed: HTTP 307 Temporary Redirect — (body withheld)"},
  };
  for (const Case& c : cases) {
    // A new fixture for each row keeps one row's replaced answer from affecting the next.
    SignInFixture f;
    f.services.server.on(c.method, c.route).reply(c.answer);
    try {
      // Calls the completion step directly with a made-up waiting sign-in, so neither a callback
      // nor a port is needed.
      test::run_async(f.sign_in.complete(
          "code", PendingSignIn{"s", "verifier", "http://127.0.0.1:1/callback"}));
      ADD_FAILURE() << c.route;
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.text);
    }
    // Whichever step fails, no partly filled account may reach the store.
    EXPECT_TRUE(f.stored.empty());
  }
}

// Without a port there is no redirect address to offer, so asking for an address throws instead of
// sending the user to a page that could not return.
TEST(MicrosoftSignInTest, NoAddressWithoutAListener) {
  SignInFixture f;
  try {
    (void)f.sign_in.authorization_url();
    ADD_FAILURE();
  } catch (const SignInError& e) {
    EXPECT_EQ(e.what(), kNoListenerText);
  }
}

TEST(MicrosoftSignInTest, ListenerDropsAnOversizedHeadUnanswered) {
  ListeningFixture f;
  const std::string url = "http://127.0.0.1:" + std::to_string(f.listener.port()) + "/callback";
  // The 9000-byte header pushes the request head over the listener's limit. The connection ends
  // without a response, so the client sees a system_error and not an HTTP status.
  EXPECT_THROW(test::http_fetch(url, "GET", {{"X-Filler", std::string(9000, 'a')}}),
               boost::system::system_error);
  // The dropped connection must not stop the listener: the next request is answered, with 400
  // because it carries no state.
  EXPECT_EQ(test::http_fetch(url + "?x=1").status, 400u);
  // Asking for a port that is already in use still succeeds; the listener moves on to a higher
  // one.
  const auto taken = CallbackListener::bind(f.runtime.executor(), f.listener.port());
  ASSERT_TRUE(taken.has_value());
  EXPECT_GT(taken->port(), f.listener.port());
}

}  // namespace
}  // namespace fernwick::accounts::microsoft
