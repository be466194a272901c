/*
 * Checks the clients that fetch loader versions for one game version from the Fabric and Quilt
 * services, using a fake server. The tests cover the order of the results, the escaping of the
 * game version in the request path, and the error texts. Fabric is asked under /v2 and Quilt under
 * /v3, with the same path after that.
 */
#include "game/versions/loader_meta_client.h"

#include <gtest/gtest.h>

#include "fake_sources.h"
#include "net/http/http_error.h"
#include "support/run_async.h"

namespace fernwick::game::versions {
namespace {

using test::FakeResponse;
using test::run_async;

// Cuts the items down to their version texts and keeps their order, which is what the tests
// compare.
std::vector<std::string> loader_versions(const std::vector<LoaderMetaItem>& items) {
  std::vector<std::string> versions;
  for (const auto& item : items) versions.push_back(item.loader.version);
  return versions;
}

TEST(LoaderMetaClient, FabricKeepsTheServicesOrderAndQuiltSortsNewestFirst) {
  test::FakeVersionServer fake(kSourcesFolder);
  EXPECT_EQ(loader_versions(run_async(fetch_fabric_versions(fake.base(), "1.21.1"))),
            (std::vector<std::string>{"0.16.9", "0.16.10"}));
  // Newest first puts a release ahead of its own betas, so 0.26.4 comes before 0.26.4-beta.5, and
  // both before 0.26.3.
  EXPECT_EQ(loader_versions(run_async(fetch_quilt_versions(fake.base(), "1.21.1"))),
            (std::vector<std::string>{"0.26.4", "0.26.4-beta.5", "0.26.4-beta.4", "0.26.3"}));
  // The space must arrive as %20. The count below proves that the escaped path was requested, and
  // an empty array is a valid answer, not a failure.
  fake.server().on("GET", "/v2/versions/loader/1%2021").reply(FakeResponse::text(200, "[]"));
  EXPECT_TRUE(run_async(fetch_fabric_versions(fake.base(), "1 21")).empty());
  EXPECT_EQ(fake.server().count("/v2/versions/loader/1%2021"), 1u);
}

TEST(LoaderMetaClient, FailuresCarryTheirLabelAfterTwoAttempts) {
  test::FakeVersionServer fake(kSourcesFolder);
  fake.server()
      .on("GET", "/v3/versions/loader/1.20")
      .reply(FakeResponse::text(200, R"([{"loader":{"maven":"m"}}])"));
  fake.server()
      .on("GET", "/v2/versions/loader/1.20")
      .reply(FakeResponse::text(404, "no such version"));
  try {
    run_async(fetch_quilt_versions(fake.base(), "1.20"));
    ADD_FAILURE();
  } catch (const net::http::HttpRequestError& e) {
    // The text names the service, the status, the parse error and the body. Column 24 is the brace
    // that closes the inner loader object, where version is found to be missing.
    EXPECT_STREQ(
        e.what(),
        "Failed to parse Quilt versions response (HTTP 200 OK): missing field `version` at line 1 "
        "column 24 | body: [{\"loader\":{\"maven\":\"m\"}}]");
    EXPECT_EQ(e.kind(), net::http::HttpRequestError::Kind::Decode);
  }
  try {
    run_async(fetch_fabric_versions(fake.base(), "1.20"));
    ADD_FAILURE();
  } catch (const net::http::HttpRequestError& e) {
    EXPECT_STREQ(e.what(), "Fabric versions failed: HTTP 404 Not Found — no such version");
  }
  EXPECT_EQ(fake.server().count("/v2/versions/loader/1.20"), 1u);  // a 404 is not repeated
}

}  // namespace
}  // namespace fernwick::game::versions
