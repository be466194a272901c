/*
 * Checks a probe that yields just the status of a GET. Whatever status arrives counts as a result,
 * even a 404 or a proxy's refusal, while a bad URL or a refused connection yields an error text
 * instead of an exception.
 */
#include "net/http/status_probe.h"

#include <gtest/gtest.h>

#include "support/fake_http_server.h"
#include "support/fake_proxy.h"
#include "support/run_async.h"

namespace fernwick::net::http {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::run_async;

TEST(FetchStatus, AnswersAnyStatusAndOnlyTransportFailuresAreErrors) {
  FakeHttpServer origin({.address = "127.0.0.2"});
  // A body of 1 MiB must not get in the way of reading the status.
  origin.on("GET", "/missing").reply(FakeResponse::text(404, std::string(1 << 20, 'n')));
  origin.on("GET", "/moved")
      .reply(FakeResponse::status_only(301).with_header("Location", "/missing"));
  test::FakeProxy proxy;
  proxy.require_credentials("ann", "pw");
  HttpClient direct;
  HttpClient unauthenticated({.proxy = {"http", proxy.address(), proxy.port(), {}, {}}});

  EXPECT_EQ(run_async(fetch_status(direct, origin.url("/missing"), 10s)), 404);
  EXPECT_EQ(run_async(fetch_status(direct, origin.url("/moved"), 10s)),
            404);  // redirects are followed
  // The 407 comes from the proxy, which wants credentials this client lacks, yet it is reported
  // like an origin's status.
  EXPECT_EQ(run_async(fetch_status(unauthenticated, origin.url("/missing"), 10s)), 407);

  auto bad = run_async(fetch_status(direct, "not a url", 10s));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "builder error");
  auto refused = run_async(
      fetch_status(direct, "http://127.0.0.1:" + std::to_string(test::refused_port()), 10s));
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
}

}  // namespace
}  // namespace fernwick::net::http
