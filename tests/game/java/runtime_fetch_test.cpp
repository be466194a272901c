/*
 * Fetches a runtime manifest from a local fake HTTP server. A build entry carries the digest, size
 * and address the publisher states; the fetch requests that address and accepts the body only if
 * it matches the entry. The tests vary the entry against the served body, the response status and
 * the configured time-out.
 */
#include "game/java/runtime_fetch.h"

#include <chrono>
#include <limits>

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "net/http/shared_client.h"
#include "support/fake_http_server.h"
#include "support/run_async.h"

namespace fernwick::game::java {
namespace {

using fernwick::test::FakeHttpServer;
using fernwick::test::FakeResponse;
using fernwick::test::run_async;

constexpr std::string_view kManifest =
    R"({"files":{"bin/java":{"type":"file","executable":true,"downloads":{"raw":{"sha1":"a","size":1,"url":"u"}}}}})";

// The digest and size come from body, not from what the server sends, so a test can publish one
// document and serve another.
JavaRuntimeData published_build(const FakeHttpServer& server, std::string_view body) {
  JavaRuntimeData build;
  build.version.name = "17.0.8";
  build.manifest = {net::http::sha1_hex(body), static_cast<std::int32_t>(body.size()),
                    server.url("/manifest.json")};
  return build;
}

TEST(RuntimeFetchTest, ManifestIsTakenOnlyWhenItIsThePublishedOne) {
  FakeHttpServer server;
  server.on("GET", "/manifest.json").reply(FakeResponse::json(std::string(kManifest)));
  const auto fetched = run_async(fetch_java_runtime_manifest(published_build(server, kManifest)));
  ASSERT_TRUE(fetched.has_value()) << fetched.error().what();
  EXPECT_TRUE(fetched->files.at("bin/java").executable.value_or(false));

  // The same document with one byte changed is refused, whatever it holds.
  const std::string changed = std::string(kManifest).replace(kManifest.find("true"), 4, "fals");
  // The server still sends kManifest while the entry describes the changed text. "fals" is as long
  // as "true", so the sizes agree and only the digest can tell the two apart.
  auto build = published_build(server, changed);
  const auto refused = run_async(fetch_java_runtime_manifest(build));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), JavaRuntimeError::Kind::UnknownError);
  EXPECT_TRUE(std::string(refused.error().what()).starts_with("An unexpected error has ocurred. "));
}

TEST(RuntimeFetchTest, FailedManifestRequestIsSentTwiceAndNamesItsLabel) {
  FakeHttpServer server;
  server.on("GET", "/manifest.json").reply(FakeResponse::text(503, "busy"));
  const auto fetched = run_async(fetch_java_runtime_manifest(published_build(server, kManifest)));
  ASSERT_FALSE(fetched.has_value());
  EXPECT_EQ(fetched.error().kind(), JavaRuntimeError::Kind::UnknownError);
  EXPECT_NE(std::string(fetched.error().what()).find("Java runtime manifest"), std::string::npos);
  EXPECT_EQ(server.count("/manifest.json"), 2u);
}

// A request time-out longer than the clock can count is no limit, never one wrapped round to
// a millisecond that fails every runtime request.
TEST(RuntimeFetchTest, AnOverlongRequestTimeOutIsNoLimit) {
  FakeHttpServer server;
  // The reply waits 100 ms, so a limit shrunk to a millisecond would expire first.
  server.on("GET", "/manifest.json")
      .reply(FakeResponse::json(std::string(kManifest)).after(std::chrono::milliseconds(100)));
  std::uint64_t configured = 0;
  net::http::set_http_settings_source(
      [&] { return net::http::HttpSettings{.request_timeout = configured}; });
  // Multiplied by 1000, 18,446,744,073,709,552 exceeds 2^64 by 384, so unchecked 64-bit arithmetic
  // would keep just 384.
  for (std::uint64_t timeout :
       {std::uint64_t{10'000'000'000}, std::uint64_t{18'446'744'073'709'552},
        std::numeric_limits<std::uint64_t>::max()}) {
    configured = timeout;
    const auto fetched = run_async(fetch_java_runtime_manifest(published_build(server, kManifest)));
    // EXPECT rather than ASSERT keeps the loop going, and a failed check still reaches the reset
    // below.
    EXPECT_TRUE(fetched.has_value()) << timeout << ": " << fetched.error().what();
  }
  // The installed lambda refers to the local variable configured, so it has to be removed before
  // this function returns.
  net::http::set_http_settings_source(nullptr);
}

}  // namespace
}  // namespace fernwick::game::java
