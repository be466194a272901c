/*
 * Follows an update check from the endpoint URL, through the choice of platform in a release
 * record, to complete requests against a fake server. config_for builds the shared setup of
 * version 2.0.7 on x86_64, and release and outcome turn records and results into short text. The
 * pure steps, update_endpoint and offer_from, are tested without a network before check_update
 * joins them.
 */
#include "telemetry/updater/update_check.h"

#include <gtest/gtest.h>

#include "net/http/host_map.h"
#include "serde/json.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::telemetry::updater {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;

// With no server the client stays at its default, which is enough for tests that only build URLs
// or read records.
UpdaterConfig config_for(const FakeHttpServer* server = nullptr, bool beta = false) {
  UpdaterConfig config;
  config.current_version = "2.0.7";
  config.arch = "x86_64";
  config.beta_channel = [beta] { return beta; };
  if (server != nullptr) {
    // The host map redirects the client, not the endpoint. The configured address stays https and
    // passes the secure-protocol check, while the request itself lands on the fake server.
    auto map = net::http::HostMap::parse("https://api.fernwick.app=" + server->url(""));
    config.client = net::http::HttpClient(
        {.host_map = std::make_shared<const net::http::HostMap>(std::move(*map))});
  }
  return config;
}

// platforms_json is pasted in as raw JSON, so it must be a complete value, `{}` at the least.
ReleaseRecord release(std::string version, std::string platforms_json) {
  return serde::from_json<ReleaseRecord>(R"({"version":")" + version +
                                         R"(","notes":"n","platforms":)" + platforms_json + "}");
}

// The two layers are unwrapped in order: first the error, then the empty optional, which means the
// check worked but found nothing to offer.
std::string outcome(const std::expected<std::optional<UpdateOffer>, std::string>& offer) {
  if (!offer) return offer.error();
  if (!*offer) return "no offer";
  return (*offer)->version + " " + (*offer)->url + " " + (*offer)->signature;
}

TEST(UpdateCheck, TheEndpointNamesTheChannelTargetArchitectureAndVersion) {
  EXPECT_EQ(update_endpoint(config_for()),
            "https://api.fernwick.app/api/v1/updater/public/new-updater/check/stable/linux/"
            "x86_64/2.0.7");
  EXPECT_EQ(update_endpoint(config_for(nullptr, true)),
            "https://api.fernwick.app/api/v1/updater/public/new-updater/check/beta/linux/x86_64/"
            "2.0.7");
  auto plain = config_for();
  plain.check_base = "http://api.fernwick.app/check";
  // The inner catch compares the message and rethrows, so EXPECT_THROW can still check the type.
  // If nothing is thrown, the outer macro fails the test.
  EXPECT_THROW(
      {
        try {
          update_endpoint(plain);
        } catch (const UpdaterError& e) {
          EXPECT_STREQ(e.what(),
                       "failed to set the updater endpoint: The configured updater endpoint "
                       "must use a secure protocol like `https`.");
          throw;
        }
      },
      UpdaterError);
}

TEST(UpdateCheck, OnlyANewerReleaseIsAnOfferAndOnlyThenIsItsPlatformLookedUp) {
  const auto config = config_for();
  const std::string both = R"({"linux-x86_64-appimage":{"url":"A","signature":"a"},
                               "linux-x86_64":{"url":"B","signature":"b"}})";
  // When both keys are usable the appimage one wins, hence `A a` from the first record. The 2.0.7
  // record lists only a Windows build yet gives no offer instead of a platform error, which proves
  // the version is compared first. 2.0.7-beta.1 ranks below 2.0.7, so it is no offer either. The
  // last record has no platforms object and is served by its top-level url and signature.
  const std::pair<ReleaseRecord, const char*> cases[] = {
      {release("2.1.0", both), "2.1.0 A a"},
      {release("2.1.0", R"({"linux-x86_64":{"url":"B","signature":"b"}})"), "2.1.0 B b"},
      // A key without its signature is passed over.
      {release("2.1.0", R"({"linux-x86_64-appimage":{"url":"A"},
                            "linux-x86_64":{"url":"B","signature":"b"}})"),
       "2.1.0 B b"},
      {release("2.1.0", R"({"windows-x86_64":{"url":"W","signature":"w"}})"),
       "None of the fallback platforms `[\"linux-x86_64-appimage\", \"linux-x86_64\"]` were "
       "found in the response `platforms` object"},
      {release("2.0.7", R"({"windows-x86_64":{"url":"W","signature":"w"}})"), "no offer"},
      {release("2.0.6", R"({})"), "no offer"},
      {release("2.0.7-beta.1", both), "no offer"},
      {serde::from_json<ReleaseRecord>(R"({"version":"3.0.0","url":"T","signature":"t"})"),
       "3.0.0 T t"},
  };
  for (const auto& [record, text] : cases) {
    EXPECT_EQ(outcome(offer_from(record, config)), text) << record.version;
  }
}

TEST(UpdateCheck, AsksTheEndpointAndReadsItsAnswer) {
  FakeHttpServer server;
  const std::string path =
      "/api/v1/updater/public/new-updater/check/stable/linux/" + std::string("x86_64/2.0.7");
  // The replies are used up in order, one for each check_update call below, so adding or moving a
  // call shifts every later expectation.
  server.on("GET", path)
      .reply(FakeResponse::status_only(204))
      .reply(FakeResponse::json(
          R"({"version":"2.1.0","notes":"Fixes","pub_date":"2026-01-01T00:00:00Z",)"
          R"("platforms":{"linux-x86_64":{"url":"https://files/x","signature":"sig"}}})"))
      .reply(FakeResponse::json(R"({"version":"2.0.7"})"))
      .reply(FakeResponse::text(500, "down"))
      .reply(FakeResponse::json(R"({"notes":"no version"})"));
  const auto config = config_for(&server);
  test::LogCapture logs;
  EXPECT_EQ(test::run_async(check_update(config)), std::nullopt);
  auto offer = test::run_async(check_update(config));
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "2.1.0");
  EXPECT_EQ(offer->notes, "Fixes");
  EXPECT_EQ(offer->url, "https://files/x");
  // This answer has the running version and no platforms at all, and still counts as no update,
  // not as an error.
  EXPECT_EQ(test::run_async(check_update(config)), std::nullopt);
  EXPECT_EQ(test::run_async_error(check_update(config)),
            "update check failed: Could not fetch a valid release JSON from the remote");
  // Column 22 is the closing brace of the 22-character body, where the parser learns that
  // `version` is absent.
  EXPECT_EQ(test::run_async_error(check_update(config)),
            "update check failed: missing field `version` at line 1 column 22");
  const auto requests = server.requests(path);
  // Five checks make five requests, so the 500 was reported at once and not retried.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "fernwick-updater/2.0.7");
}

TEST(UpdateCheck, AnUnreachableEndpointFailsTheCheck) {
  auto config = config_for();
  // The port is one that refuses connections, so the failure comes from the transport and not from
  // an HTTP status.
  auto map = net::http::HostMap::parse("https://api.fernwick.app=http://127.0.0.1:" +
                                       std::to_string(test::refused_port()));
  config.client = net::http::HttpClient(
      {.host_map = std::make_shared<const net::http::HostMap>(std::move(*map))});
  const std::string error = test::run_async_error(check_update(config));
  // Only the start is compared, because the text goes on with the URL.
  EXPECT_TRUE(error.starts_with("update check failed: error sending request for url (")) << error;
}

}  // namespace
}  // namespace fernwick::telemetry::updater
