/*
 * Checks how a host map is parsed, how it rewrites URLs and how a client uses it. The first tests
 * work on text alone. MappedClient then sends requests for example.net addresses that the map
 * turns towards two fake servers, including the targets of redirects. The last test covers the map
 * that the process reads from its environment.
 */
#include "net/http/host_map.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "net/http/download.h"
#include "net/http/http_client.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"
#include "support/temp_home.h"

namespace fernwick::net::http {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;
using test::LogCapture;
using test::run_async;

// A text that does not parse marks the test as failed but yields an empty map, so the caller can
// go on without reading a value that is not there.
HostMap parse(std::string_view text) {
  auto map = HostMap::parse(text);
  EXPECT_TRUE(map.has_value()) << text;
  return map ? *map : HostMap{};
}

TEST(HostMap, RewritesOnlyTheMappedOriginsKeepingPathAndQuery) {
  // The text is untidy on purpose of the test: spaces around an entry, capitals in a host, a
  // trailing slash on a replacement and empty entries after the last semicolon must all be
  // accepted.
  const HostMap map = parse(
      " https://Meta.Example.net=http://127.0.0.1:4711/ ; "
      "wss://lobby.example.net=ws://127.0.0.1:4712;"
      "https://api.example.net:8443=http://127.0.0.1:4713/prefix;;");
  struct Case {
    std::string_view url;
    std::optional<std::string> mapped;
  };
  // The origin is swapped and the rest is kept. In the second case 443 is the default port of
  // https, so it matches the entry without a port, and the replacement's trailing slash is
  // dropped: /a follows 4711 with one slash. A replacement with a path puts it in front, so /v1/x
  // becomes /prefix/v1/x. Hosts must match whole, neither as a prefix nor as a parent domain.
  const Case cases[] = {
      {"https://meta.example.net/mc/game/version_manifest_v2.json",
       "http://127.0.0.1:4711/mc/game/version_manifest_v2.json"},
      {"HTTPS://META.EXAMPLE.NET:443/a?b=1&c=%20#f", "http://127.0.0.1:4711/a?b=1&c=%20#f"},
      {"https://meta.example.net", "http://127.0.0.1:4711"},
      {"wss://lobby.example.net/socket", "ws://127.0.0.1:4712/socket"},
      {"https://api.example.net:8443/v1/x", "http://127.0.0.1:4713/prefix/v1/x"},
      {"https://api.example.net/v1/x", std::nullopt},  // another port is another origin
      {"http://meta.example.net/a", std::nullopt},     // another scheme too
      {"https://meta.example.net.evil/a", std::nullopt},
      {"https://sub.meta.example.net/a", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(map.rewrite(c.url), c.mapped) << c.url;
  // Where rewrite() answers nothing, apply() hands back the URL unchanged.
  EXPECT_EQ(map.apply("https://other.example.net/x"), "https://other.example.net/x");
  EXPECT_TRUE(parse("").empty());
}

TEST(HostMap, RefusesEntriesItCannotUse) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  // Each entry breaks a different rule, and the message quotes the whole entry so that it can be
  // found in a longer map. A path is refused in the origin only; the replacement may have one, as
  // /prefix above shows.
  const Case cases[] = {
      {"https://a.example",
       "invalid host map entry `https://a.example`: expected origin=replacement"},
      {"a.example=http://127.0.0.1:1",
       "invalid host map entry `a.example=http://127.0.0.1:1`: not an absolute URL"},
      {"ftp://a.example=http://127.0.0.1:1",
       "invalid host map entry `ftp://a.example=http://127.0.0.1:1`: only http, https, ws and wss "
       "addresses with a "
       "host can be mapped"},
      {"https://a.example/v1=http://127.0.0.1:1",
       "invalid host map entry `https://a.example/v1=http://127.0.0.1:1`: the origin must not "
       "carry a path"},
      {"https://a.example=http://127.0.0.1:1/?x=1",
       "invalid host map entry `https://a.example=http://127.0.0.1:1/?x=1`: a query or fragment "
       "cannot be mapped"},
  };
  for (const Case& c : cases) {
    auto map = HostMap::parse(c.text);
    // Must stop here on success, because reading error() from an expected that holds a value is
    // undefined.
    ASSERT_FALSE(map.has_value()) << c.text;
    EXPECT_EQ(map.error(), c.error);
  }
}

// Two servers stand for two origins, so a redirect from one to the other crosses origins. The
// second is mapped with a path, /mirror, which its handlers must include.
class MappedClient : public ::testing::Test {
 protected:
  MappedClient() {
    auto map = HostMap::parse("https://meta.example.net=" + meta_.url("") +
                              ";https://files.example.net=" + files_.url("/mirror"));
    ClientOptions options;
    options.host_map = std::make_shared<const HostMap>(std::move(*map));
    // The client is replaced here because its map needs the addresses of the running servers.
    client_ = HttpClient(options);
  }

  FakeHttpServer meta_;
  FakeHttpServer files_;
  HttpClient client_;
};

TEST_F(MappedClient, RequestsAndRedirectTargetsReachTheFakes) {
  meta_.on("GET", "/list").reply(FakeResponse::text(200, "[]"));
  meta_.on("GET", "/moved")
      .reply(FakeResponse::text(302, "").with_header("Location",
                                                     "https://files.example.net/v1/a.json?x=1"));
  meta_.on("POST", "/form").reply(FakeResponse::text(303, "").with_header("Location", "/list"));
  files_.on("GET", "/mirror/v1/a.json").reply(FakeResponse::text(200, "{\"a\":1}"));

  auto list = run_async(client_.send({.url = "https://meta.example.net/list?q=1"}));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->body, "[]");
  EXPECT_EQ(meta_.requests("/list").front().query, "q=1");

  auto moved =
      run_async(client_.send({.url = "https://meta.example.net/moved",
                              .headers = {{"Authorization", "Bearer secret"}, {"X-Keep", "1"}}}));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->status, 200);
  EXPECT_EQ(moved->body, "{\"a\":1}");
  const auto followed = files_.requests("/mirror/v1/a.json").front();
  EXPECT_EQ(followed.query, "x=1");
  EXPECT_FALSE(followed.header("Authorization"));  // credentials stay with their own origin
  EXPECT_EQ(followed.header("X-Keep"), "1");

  auto posted =
      run_async(client_.send({.method = "POST",
                              .url = "https://meta.example.net/form",
                              .body = RawBody{"a=1", "application/x-www-form-urlencoded"}}));
  ASSERT_TRUE(posted.has_value());
  EXPECT_EQ(posted->body, "[]");
  // A 303 turns the POST into a GET. /list was already requested at the start of the test, so the
  // redirected request is the last one, not the first.
  EXPECT_EQ(meta_.requests("/list").back().method, "GET");
}

TEST_F(MappedClient, DownloadsFollowMappedRedirectsAndEndlessOnesStop) {
  test::TempFolder temp;
  // The redirect has a body of its own, "moved", which must not end up in the file.
  meta_.on("GET", "/client.jar")
      .reply(FakeResponse::text(301, "moved")
                 .with_header("Location", "https://files.example.net/client.jar"));
  files_.on("GET", "/mirror/client.jar").reply(FakeResponse::text(200, "jar bytes"));
  meta_.on("GET", "/loop")
      .reply(FakeResponse::text(302, "").with_header("Location", "https://meta.example.net/loop"));

  auto done = run_async(download_to_file(
      client_, {.url = "https://meta.example.net/client.jar", .target = temp / "c.jar"}));
  ASSERT_TRUE(done.has_value()) << done.error().message;
  EXPECT_EQ(test::read_file(temp / "c.jar"), "jar bytes");

  auto loop = run_async(client_.send({.url = "https://meta.example.net/loop"}));
  ASSERT_FALSE(loop.has_value());
  // The message names the mapped address, the one really contacted, not the one the caller asked
  // for.
  EXPECT_EQ(loop.error().message, "error following redirect for url (" + meta_.url("/loop") + ")");
  EXPECT_EQ(loop.error().detail, "Maximum (10) redirects followed");
  // The first request plus ten followed redirects makes eleven.
  EXPECT_EQ(meta_.count("/loop"), 11u);
}

// The first call fixes the map for the whole process, so the variable has to be set before
// anything else in this process asks for it.
TEST(ProcessHostMap, IsReadOnceAndNamesItsOriginsInTheLog) {
  test::TempHome home;
  LogCapture captured;
  ::setenv("FERNWICK_HOST_MAP",
           "https://piston-meta.mojang.com=http://127.0.0.1:9;https://"
           "libraries.minecraft.net=http://127.0.0.1:8",
           1);
  const auto first = process_host_map();
  ::setenv("FERNWICK_HOST_MAP", "", 1);
  const auto second = process_host_map();
  ::unsetenv("FERNWICK_HOST_MAP");
  // The variable was emptied between the calls, so equal results mean that the second call did not
  // read it again.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->rewrite("https://libraries.minecraft.net/a.jar"), "http://127.0.0.1:8/a.jar");
  const auto records = captured.records();
  // The capture spans both calls, so a single record shows that the warning is not repeated. It
  // lists the origins without their replacements.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, "warning");
  EXPECT_EQ(records[0].target, "Fernwick::util::http");
  EXPECT_EQ(records[0].text,
            "FERNWICK_HOST_MAP redirects requests for https://piston-meta.mojang.com, "
            "https://libraries.minecraft.net");
}

}  // namespace
}  // namespace fernwick::net::http
