/*
 * Checks which request headers survive a redirect. Loopback servers play the API origin and its
 * neighbours, a request with five credential headers and a plain one is redirected between them,
 * and the headers recorded at the final `/end` are compared. Credentials may arrive only if the
 * whole chain stayed on one origin, meaning the same scheme, host and port; the plain header goes
 * along everywhere. The same rule is checked with a host map, without one, and for downloads.
 */
#include "net/http/redirect.h"

#include <gtest/gtest.h>

#include "net/http/download.h"
#include "net/http/http_client.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::net::http {
namespace {

using detail::is_credential_header;

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::run_async;

// Every kind of credential a request of the launcher carries, and one plain header.
const HeaderList kSentHeaders = {{"Authorization", "Bearer product-token"},
                                 {"x-api-key", "curseforge-key"},
                                 {"Cookie", "session=1"},
                                 {"X-Sentry-Auth", "Sentry sentry_key=abc"},
                                 {"Proxy-Authorization", "Basic dXNlcjpwYXNz"},
                                 {"X-Plain", "kept"}};
// Must name the same credentials as kSentHeaders. The order matters too, since results are
// collected in it and compared as whole vectors.
const std::vector<std::string> kCredentials = {"Authorization", "x-api-key", "Cookie",
                                               "X-Sentry-Auth", "Proxy-Authorization"};

// Looks only at whether a header is present, not at its value, and returns the names in the order
// of kCredentials.
std::vector<std::string> credentials_that_arrived(const test::RecordedRequest& request) {
  std::vector<std::string> arrived;
  for (const auto& name : kCredentials) {
    if (request.header(name)) arrived.push_back(name);
  }
  return arrived;
}

std::vector<std::string> all_credentials() { return kCredentials; }

TEST(Redirect, CredentialHeadersAreKnownInAnyCase) {
  for (const auto& name : kCredentials) EXPECT_TRUE(is_credential_header(name)) << name;
  EXPECT_TRUE(is_credential_header("X-API-KEY"));
  EXPECT_TRUE(is_credential_header("authorization"));
  EXPECT_FALSE(is_credential_header("X-Plain"));
  EXPECT_FALSE(is_credential_header("User-Agent"));
}

// The API origin and its neighbours, each a loopback fake behind the host map: the answering
// service, another host, another port of the same host, the same host over plain http.
struct Origins {
  FakeHttpServer api;
  FakeHttpServer other_host{{.address = "127.0.0.2"}};
  FakeHttpServer other_port;
  FakeHttpServer plain_http;
  // Starts as a default client and is replaced in the constructor, because the host map needs the
  // URLs of the running servers.
  HttpClient client;

  Origins() {
    // Entries have the form `origin=target`, joined by semicolons. Three of the keys share a host
    // name and differ only in port or scheme, so the map has to tell whole origins apart.
    auto map = HostMap::parse("https://api.curseforge.test=" + api.url("") +
                              ";https://cdn.elsewhere.test=" + other_host.url("") +
                              ";https://api.curseforge.test:8443=" + other_port.url("") +
                              ";http://api.curseforge.test=" + plain_http.url(""));
    client = HttpClient({.host_map = std::make_shared<const HostMap>(std::move(*map))});
    // Every server answers `/end` alike; where a chain ended is read from the recorded requests,
    // not from the body.
    for (FakeHttpServer* server : {&api, &other_host, &other_port, &plain_http}) {
      server->on("GET", "/end").reply(FakeResponse::text(200, "arrived"));
    }
  }
};

TEST(Redirect, CredentialsNeverFollowARedirectToAnotherOrigin) {
  struct Case {
    std::string name;
    std::string location;
    // A pointer to member, because each pass builds its own Origins and the server can be picked
    // only then.
    FakeHttpServer Origins::*lands_on;
    std::vector<std::string> credentials;  ///< expected at the end of the chain
  };
  // An upper-case host or a written-out `:443` is still the same origin for https. A change of
  // host, port or scheme alone is enough to make it another.
  const std::vector<Case> cases = {
      {"same origin, relative", "/end", &Origins::api, all_credentials()},
      {"same origin, absolute", "https://api.curseforge.test/end", &Origins::api,
       all_credentials()},
      {"same origin, default port written", "https://API.curseforge.test:443/end", &Origins::api,
       all_credentials()},
      {"other host", "https://cdn.elsewhere.test/end", &Origins::other_host, {}},
      {"other port", "https://api.curseforge.test:8443/end", &Origins::other_port, {}},
      {"https to http", "http://api.curseforge.test/end", &Origins::plain_http, {}},
  };
  for (const auto& c : cases) {
    // All five statuses must treat credentials alike, which makes 6 × 5 = 30 chains.
    for (const int status : {301, 302, 303, 307, 308}) {
      // New servers for each pass, so that exactly one request for `/end` is on record afterwards.
      Origins origins;
      origins.api.on("GET", "/start")
          .reply(FakeResponse::status_only(status).with_header("Location", c.location));
      const auto answer = run_async(origins.client.send(
          {.url = "https://api.curseforge.test/start", .headers = kSentHeaders, .timeout = 20s}));
      ASSERT_TRUE(answer) << c.name << ": " << answer.error().message;
      EXPECT_EQ(answer->body, "arrived") << c.name;
      const auto arrived = ((origins.*c.lands_on).requests("/end"));
      ASSERT_EQ(arrived.size(), 1u) << c.name << " " << status;
      EXPECT_EQ(credentials_that_arrived(arrived[0]), c.credentials) << c.name << " " << status;
      // Sent along even to another origin, which shows that the credentials are picked out and the
      // other headers left alone.
      EXPECT_EQ(arrived[0].header("X-Plain"), "kept") << c.name;
    }
  }
}

TEST(Redirect, CredentialsDroppedOnceStayDroppedWhenTheChainComesBack) {
  // The chain runs from the API to the other host and back. Comparing each hop only with the first
  // URL would bring the credentials back at the last step.
  Origins origins;
  origins.api.on("GET", "/start")
      .reply(FakeResponse::status_only(302).with_header("Location",
                                                        "https://cdn.elsewhere.test/bounce"));
  origins.other_host.on("GET", "/bounce")
      .reply(FakeResponse::status_only(302).with_header("Location",
                                                        "https://api.curseforge.test/end"));
  const auto answer = run_async(origins.client.send(
      {.url = "https://api.curseforge.test/start", .headers = kSentHeaders, .timeout = 20s}));
  ASSERT_TRUE(answer);
  // Only the request made after the return is looked at; the one for `/start` rightly carried the
  // credentials.
  const auto arrived = origins.api.requests("/end");
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_TRUE(credentials_that_arrived(arrived[0]).empty());
}

// Without a host map the client follows the same way: the transfer library never does.
TEST(Redirect, TheRuleHoldsWithoutAHostMapAndForDownloads) {
  FakeHttpServer api;
  // Differs from the API server by address, while the next one shares its address and differs only
  // by port.
  FakeHttpServer other_host({.address = "127.0.0.2"});
  FakeHttpServer other_port;
  for (FakeHttpServer* server : {&api, &other_host, &other_port}) {
    server->on("GET", "/end").reply(FakeResponse::text(200, "arrived"));
  }
  api.on("GET", "/to-host")
      .reply(FakeResponse::status_only(302).with_header("Location", other_host.url("/end")));
  api.on("GET", "/to-port")
      .reply(FakeResponse::status_only(307).with_header("Location", other_port.url("/end")));
  api.on("GET", "/to-self").reply(FakeResponse::status_only(302).with_header("Location", "/end"));
  HttpClient client;
  for (const std::string path : {"/to-host", "/to-port", "/to-self"}) {
    ASSERT_TRUE(run_async(client.send({.url = api.url(path), .headers = kSentHeaders})));
  }
  ASSERT_EQ(other_host.count("/end"), 1u);
  EXPECT_TRUE(credentials_that_arrived(other_host.requests("/end")[0]).empty());
  ASSERT_EQ(other_port.count("/end"), 1u);
  EXPECT_TRUE(credentials_that_arrived(other_port.requests("/end")[0]).empty());
  ASSERT_EQ(api.count("/end"), 1u);
  // The counterpart to the two checks above: a relative Location stays on the origin and loses
  // nothing.
  EXPECT_EQ(credentials_that_arrived(api.requests("/end")[0]), all_credentials());

  test::TempFolder temp;
  // Downloads take another entry point but must obey the same rule. It is the second request for
  // `/end` on that server, hence index 1 below.
  auto saved = run_async(download_to_file(
      client, {.url = api.url("/to-host"), .target = temp / "file", .headers = kSentHeaders}));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(test::read_file(temp / "file"), "arrived");
  ASSERT_EQ(other_host.count("/end"), 2u);
  EXPECT_TRUE(credentials_that_arrived(other_host.requests("/end")[1]).empty());
}

}  // namespace
}  // namespace fernwick::net::http
