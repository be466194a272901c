/*
 * Checks how the process-wide HTTP clients take up changing settings. The fixture registers itself
 * as the settings source, so a test edits settings_ and, where the client itself must change,
 * rebuilds it. The request timeout is read afresh for each new request, whereas a proxy takes
 * effect in the shared client only after a rebuild. Counts on the origin server and on the fake
 * proxy show which way a request went.
 */
#include "net/http/shared_client.h"

#include <gtest/gtest.h>

#include <limits>

#include "net/http/request.h"
#include "net/http/status_probe.h"
#include "net/http/timeout.h"
#include "support/fake_http_server.h"
#include "support/fake_proxy.h"
#include "support/run_async.h"

namespace fernwick::net::http {
namespace {

using test::FakeHttpServer;
using test::FakeProxy;
using test::FakeResponse;
using test::run_async;

class SharedClient : public ::testing::Test {
 protected:
  SharedClient() {
    // The source captures this and returns a copy of settings_, so later edits by a test are seen
    // without registering it again.
    set_http_settings_source([this] { return settings_; });
    rebuild_http_client();
    origin_.on("GET", "/x").reply(FakeResponse::text(200, "origin"));
  }
  ~SharedClient() override {
    // Must happen before settings_ is destroyed, as the source points into this fixture. The
    // rebuild then keeps a test's proxy from leaking into the next test through the shared client.
    set_http_settings_source(nullptr);
    rebuild_http_client();
  }

  HttpSettings settings_;
  FakeHttpServer origin_{{.address = "127.0.0.2"}};
  FakeProxy proxy_;
};

TEST_F(SharedClient, ReadsTheRequestTimeOut) {
  struct Case {
    std::uint64_t configured;
    std::uint64_t seconds;
  };
  // Zero means unset and gives 10 seconds; other values are taken as they are.
  for (const auto& c : {Case{0, 10}, Case{25, 25}, Case{1, 1}}) {
    settings_.request_timeout = c.configured;
    EXPECT_EQ(request_timeout_secs(), c.seconds);
    EXPECT_EQ(new_request_options("GET", "http://h/").timeout, std::chrono::seconds(c.seconds));
  }
  // Longer than the clock can count: no limit, not a wrapped-round one.
  origin_.on("GET", "/slow")
      .reply(FakeResponse::text(200, "late").after(std::chrono::milliseconds(200)));
  // Ten billion seconds are 10^19 nanoseconds, above the signed 64-bit maximum of about 9.22 *
  // 10^18, so the timeout is clamped to the largest value.
  for (std::uint64_t huge :
       {std::uint64_t{10'000'000'000}, std::numeric_limits<std::uint64_t>::max()}) {
    settings_.request_timeout = huge;
    EXPECT_EQ(request_timeout_secs(), huge);
    auto options = new_request_options("GET", origin_.url("/slow"));
    EXPECT_EQ(options.timeout, std::chrono::nanoseconds::max()) << huge;
    EXPECT_EQ(run_async(request_text(std::move(options))), "late") << huge;
  }
  // The requests sent without the request layer take the same checked limit: 18446744073709552
  // seconds in milliseconds wraps round to 384 ms.
  origin_.on("GET", "/slower")
      .reply(FakeResponse::text(200, "later").after(std::chrono::milliseconds(600)));
  for (std::uint64_t huge :
       {std::uint64_t{18'446'744'073'709'552}, std::numeric_limits<std::uint64_t>::max()}) {
    settings_.request_timeout = huge;
    // Zero stands for no limit here. The reply after 600ms proves it, since a limit wrapped to
    // 384ms would have cut it off.
    EXPECT_EQ(request_transfer_limit(), std::chrono::milliseconds(0)) << huge;
    EXPECT_EQ(
        run_async(fetch_status(http_client(), origin_.url("/slower"), request_transfer_limit())),
        200)
        << huge;
  }
  settings_.request_timeout = 25;
  EXPECT_EQ(request_transfer_limit(), std::chrono::seconds(25));
}

TEST_F(SharedClient, ARebuildTakesTheProxyForLaterRequestsOnly) {
  HttpClient before = http_client();
  settings_.proxy = {"http", proxy_.address(), proxy_.port(), "ann", "pw"};
  EXPECT_EQ(http_client().options().proxy.proxy_type, "none");  // not rebuilt yet

  rebuild_http_client();
  EXPECT_EQ(run_async(request_text(new_request_options("GET", origin_.url("/x")))), "origin");
  ASSERT_EQ(proxy_.count(), 1u);
  EXPECT_EQ(proxy_.records()[0].authorization, FakeProxy::basic_credentials("ann", "pw"));

  // A handle taken before the rebuild keeps its own settings.
  auto direct =
      run_async(before.send({.url = origin_.url("/x"), .timeout = std::chrono::seconds(20)}));
  ASSERT_TRUE(direct);
  // The origin has now been reached twice but the proxy once, so the older handle went directly.
  EXPECT_EQ(proxy_.count(), 1u);
  EXPECT_EQ(origin_.count("/x"), 2u);
}

TEST_F(SharedClient, OAuthClientFollowsNoRedirectsButUsesTheProxy) {
  origin_.on("POST", "/token").reply(FakeResponse::status_only(302).with_header("Location", "/x"));
  settings_.proxy = {"http", proxy_.address(), proxy_.port(), {}, {}};
  auto answer = run_async(oauth_http_client().send(
      {.method = "POST", .url = origin_.url("/token"), .timeout = std::chrono::seconds(20)}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 302);
  // Following the redirect would have reached /x on the origin.
  EXPECT_EQ(origin_.count("/x"), 0u);
  EXPECT_EQ(proxy_.count(), 1u);
}

TEST_F(SharedClient, AnUnusableProxyNeverFallsBackToADirectConnection) {
  settings_.proxy = {"http", "", 8080, {}, {}};
  // The rebuild accepts the unusable settings without throwing; the error appears when a request
  // is sent.
  rebuild_http_client();
  try {
    run_async(request_text(new_request_options("GET", origin_.url("/x"))));
    FAIL() << "the request must fail";
  } catch (const HttpRequestError& error) {
    EXPECT_STREQ(error.what(),
                 "request: request failed: invalid proxy settings: the proxy address is empty");
  }
  // Proves that the request did not quietly bypass the broken proxy.
  EXPECT_EQ(origin_.count(), 0u);
}

}  // namespace
}  // namespace fernwick::net::http
