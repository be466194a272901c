/*
 * Fetches pages of launcher releases from a fake HTTP server and compares both the request sent
 * and the page handed back. Each fetch runs to completion through run_async, or run_async_error
 * when it should fail, so assertions see a finished result. Replies have to be registered on a
 * path before the fetch that uses it, and the requests the server recorded are read afterwards.
 */
#include "telemetry/updater/launcher_releases.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/fake_http_server.h"
#include "support/run_async.h"

namespace fernwick::telemetry::updater {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;

// The 503 comes first, so this also pins the retry: the caller sees just the page, and the server
// has counted two requests. The items cover three shapes: an object with every field, one with an
// unknown `extra` and no pub_date, and an array read by position.
TEST(LauncherReleases, SendsTheChannelQueryAndHandsThePageOnAsRead) {
  FakeHttpServer server;
  server.on("GET", "/releases")
      .reply(FakeResponse::text(503, "busy"))
      .reply(FakeResponse::json(
          R"({"items":[{"version":"2.1.0","channel":"beta","notes":"New things","pub_date":"2026-02-01"},)"
          R"({"version":"2.0.9","channel":"beta","notes":"","extra":1},)"
          R"(["2.0.8","beta","Old",null]],"page":1,"page_count":3,"total":21})"));
  const auto page =
      test::run_async(fetch_launcher_releases(server.url("/releases"), true, 1, 10, std::nullopt));
  EXPECT_EQ(serde::to_json(page),
            R"({"items":[{"version":"2.1.0","channel":"beta","notes":"New things",)"
            R"("pub_date":"2026-02-01"},{"version":"2.0.9","channel":"beta","notes":"",)"
            R"("pub_date":null},{"version":"2.0.8","channel":"beta","notes":"Old",)"
            R"("pub_date":null}],"page":1,"page_count":3,"total":21})");
  const auto requests = server.requests("/releases");
  ASSERT_EQ(requests.size(), 2u);
  // Index 1 is the retry, which has to repeat the full query.
  EXPECT_EQ(requests[1].query, "channel=beta&page=1&pageSize=10");

  server.on("GET", "/stable")
      .reply(FakeResponse::json(R"({"items":[],"page":0,"page_count":0,"total":0})"));
  // 4294967295 is the largest unsigned 32-bit value, so the page size must reach the query without
  // wrapping or turning negative.
  const auto empty = test::run_async(
      fetch_launcher_releases(server.url("/stable"), false, 0, 4294967295u, std::nullopt));
  EXPECT_EQ(serde::to_json(empty), R"({"items":[],"page":0,"page_count":0,"total":0})");
  EXPECT_EQ(server.requests("/stable")[0].query, "channel=stable&page=0&pageSize=4294967295");
}

TEST(LauncherReleases, FailuresCarryTheContextLabel) {
  FakeHttpServer server;
  // Column 46 in the expected error is the brace that closes the item, the point where `notes` can
  // no longer follow.
  const std::string missing_notes = R"({"items":[{"version":"2.1.0","channel":"beta"}],)"
                                    R"("page":1,"page_count":1,"total":1})";
  server.on("GET", "/notes").reply(FakeResponse::json(missing_notes));
  server.on("GET", "/gone").reply(FakeResponse::text(404, "no such channel"));
  EXPECT_EQ(test::run_async_error(
                fetch_launcher_releases(server.url("/notes"), false, 1, 10, std::nullopt)),
            "Failed to parse launcher releases response (HTTP 200 OK): missing field `notes` "
            "at line 1 column 46 | body: " +
                missing_notes);
  EXPECT_EQ(test::run_async_error(
                fetch_launcher_releases(server.url("/gone"), false, 1, 10, std::nullopt)),
            "launcher releases failed: HTTP 404 Not Found — no such channel");
}

}  // namespace
}  // namespace fernwick::telemetry::updater
