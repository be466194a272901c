/*
 * Drives a FakeProxy with libcurl against a FakeHttpServer origin and compares what the client got
 * with what the proxy and the origin recorded. Each test gets its own pair of servers from the
 * fixture, so the counts start afresh. fetch_via runs one blocking transfer, and the tests read
 * the records after it has returned.
 */
#include "support/fake_proxy.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "support/fake_http_server.h"

namespace fernwick::test {
namespace {

// libcurl may deliver one body in several calls, so this appends; returning less than the full
// byte count would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct CurlAnswer {
  CURLcode code = CURLE_OK;
  // Stays 0 when no HTTP response arrived, as after a refused SOCKS5 login.
  long status = 0;
  std::string body;
};

// An independent client: plain libcurl with the proxy options set directly.
CurlAnswer fetch_via(const std::string& url, const std::string& proxy, bool tunnel,
                     const char* user = nullptr, const char* password = nullptr) {
  CurlAnswer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  // An explicit value replaces the no_proxy environment variable, which could otherwise send these
  // loopback requests past the proxy.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, tunnel ? 1L : 0L);
  if (user) curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user);
  if (password) curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  answer.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(curl);
  return answer;
}

class FakeProxyTest : public ::testing::Test {
 protected:
  FakeProxyTest() { origin_.on("GET", "/x").reply(FakeResponse::text(200, "from origin")); }

  FakeHttpServer origin_{{.address = "127.0.0.2"}};
  FakeProxy proxy_;
};

TEST_F(FakeProxyTest, ForwardsAbsoluteFormRequestsAndRecordsCredentials) {
  auto answer = fetch_via(origin_.url("/x"), proxy_.url(), false, "ann", "s3cret");

  ASSERT_EQ(answer.code, CURLE_OK);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "from origin");
  auto records = proxy_.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, ProxyRecord::Kind::Forward);
  EXPECT_EQ(records[0].target, origin_.url("/x"));
  // libcurl uses Basic for proxies by default and sends it with the first request, hence one
  // record and no 407 round.
  EXPECT_EQ(records[0].authorization, FakeProxy::basic_credentials("ann", "s3cret"));
  // The origin sees an ordinary request without the proxy's credentials.
  auto seen = origin_.requests("/x");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/x");
  EXPECT_FALSE(seen[0].header("Proxy-Authorization").has_value());
}

TEST_F(FakeProxyTest, TunnelsConnectAndSocks5) {
  struct Case {
    std::string proxy;
    bool tunnel;
    ProxyRecord::Kind kind;
  };
  const Case cases[] = {
      {proxy_.url("http"), true, ProxyRecord::Kind::Connect},
      {proxy_.url("socks5"), false, ProxyRecord::Kind::Socks5},
      {proxy_.url("socks5h"), false, ProxyRecord::Kind::Socks5},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    auto answer = fetch_via(origin_.url("/x"), c.proxy, c.tunnel, "bob", "pw");
    ASSERT_EQ(answer.code, CURLE_OK) << c.proxy << ": " << curl_easy_strerror(answer.code);
    EXPECT_EQ(answer.body, "from origin") << c.proxy;
    auto records = proxy_.records();
    // The proxy is shared by all cases, so its records accumulate: 1, 2, then 3.
    ASSERT_EQ(records.size(), ++seen) << c.proxy;
    EXPECT_EQ(records.back().kind, c.kind) << c.proxy;
    EXPECT_EQ(records.back().target, "127.0.0.2:" + std::to_string(origin_.port())) << c.proxy;
    if (c.kind == ProxyRecord::Kind::Socks5) {
      EXPECT_EQ(records.back().user, "bob");
      EXPECT_EQ(records.back().password, "pw");
    } else {
      EXPECT_EQ(records.back().authorization, FakeProxy::basic_credentials("bob", "pw"));
    }
  }
}

TEST_F(FakeProxyTest, RefusesWrongCredentialsWhenRequired) {
  proxy_.require_credentials("bob", "right");

  EXPECT_EQ(fetch_via(origin_.url("/x"), proxy_.url(), false, "bob", "wrong").status, 407);
  EXPECT_EQ(fetch_via(origin_.url("/x"), proxy_.url(), false).status, 407);
  // A failed SOCKS5 handshake has no HTTP status, so the transfer's result code is checked
  // instead.
  EXPECT_NE(fetch_via(origin_.url("/x"), proxy_.url("socks5"), false, "bob", "wrong").code,
            CURLE_OK);
  EXPECT_EQ(fetch_via(origin_.url("/x"), proxy_.url("socks5"), false, "bob", "right").body,
            "from origin");
  EXPECT_EQ(fetch_via(origin_.url("/x"), proxy_.url(), false, "bob", "right").body, "from origin");
  // Of the five fetches, the three with wrong or missing credentials must stop at the proxy.
  EXPECT_EQ(origin_.count("/x"), 2u);
}

}  // namespace
}  // namespace fernwick::test
