/*
 * Checks how the versions of a Modrinth project are requested and turned into list entries. The
 * fetch tests run against the fake server and compare the exact request target or the error text,
 * which fetch_error picks up from a call without filters. The last test needs no server: it reads
 * two versions from JSON and compares the serialized entries.
 */
#include "content/providers/modrinth/modrinth_versions.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/fakes/content_world.h"
#include "support/run_async.h"

namespace fernwick::content::providers::modrinth {
namespace {

using test::FakeResponse;

class ModrinthVersionsTest : public test::ContentWorldTest {
 protected:
  std::string fetch_error(std::string project) {
    return test::failure_of(fetch_modrinth_project_versions(std::move(project), {}, {}));
  }
};

TEST_F(ModrinthVersionsTest, TheQueryNamesOnlyTheFiltersGivenAsJsonArrays) {
  services.add_modrinth_project("P7dR8mSH", {});
  configure(
      [&](auto& c) { c.network_settings.modrinth_base_url = services.modrinth_base() + "//"; });
  struct Case {
    std::vector<std::string> loaders;
    std::vector<std::string> games;
    std::string query;
  };
  // Each filter is a JSON array, then percent-encoded, and is left out when its list is empty. In
  // the last case the quotes inside the loader name are escaped first (%5C%22), so the name
  // remains one array element.
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{"fabric"}, {}, "loaders=%5B%22fabric%22%5D"},
      {{}, {"1.20.1"}, "game_versions=%5B%221.20.1%22%5D"},
      {{"fabric"}, {"1.20.1"}, "loaders=%5B%22fabric%22%5D&game_versions=%5B%221.20.1%22%5D"},
      {{R"(fa"],["x)"}, {}, "loaders=%5B%22fa%5C%22%5D%2C%5B%5C%22x%22%5D"},
  };
  for (const auto& c : cases) {
    // Drops the earlier requests, so the first record below belongs to this case.
    services.server().clear_records();
    EXPECT_TRUE(
        test::run_async(fetch_modrinth_project_versions("P7dR8mSH", c.loaders, c.games)).empty());
    ASSERT_EQ(services.server().requests().size(), 1u);
    // The question mark is sent even when no filter follows it.
    EXPECT_EQ(services.server().requests()[0].target,
              "/modrinth/v2/project/P7dR8mSH/version?" + c.query);
    EXPECT_EQ(services.server().requests()[0].header("Authorization"), std::nullopt);
  }
  configure([](auto& c) { c.network_settings.modrinth_base_url = "api.modrinth.com/v2"; });
  EXPECT_EQ(fetch_error("P7dR8mSH"), "Invalid URL: relative URL without a base");
}

TEST_F(ModrinthVersionsTest, FailedAnswersKeepTheTextsOfTheRequestLayer) {
  configure([](auto& c) { c.network_settings.modrinth_api_key = ""; });
  // Two different bodies show which attempt the error comes from: the request is repeated once
  // after a 503, and the text of the second answer is reported.
  services.server()
      .on("GET", "/modrinth/v2/project/busy/version")
      .reply(FakeResponse::text(503, "first"))
      .reply(FakeResponse::text(503, "second"));
  services.server()
      .on("GET", "/modrinth/v2/project/object/version")
      .reply(FakeResponse::json(R"({"hits":[]})"));
  EXPECT_EQ(fetch_error("busy"), "Modrinth API failed: HTTP 503 Service Unavailable — second");
  EXPECT_EQ(services.server().count("/modrinth/v2/project/busy/version"), 2u);
  // No route is registered for this project, so the fake server answers with its own 404. Unlike
  // the 503 it isn't retried, as the count of 1 shows.
  EXPECT_EQ(
      fetch_error("missing"),
      R"(Modrinth API failed: HTTP 404 Not Found — {"description":"the requested route does not exist","error":"not_found"})");
  EXPECT_EQ(services.server().count("/modrinth/v2/project/missing/version"), 1u);
  // A 200 answer with the wrong shape is a parse error that quotes the body. The column is 0
  // because the mismatch shows before any character is consumed.
  EXPECT_EQ(fetch_error("object"),
            "Failed to parse Modrinth API response (HTTP 200 OK): invalid type: map, expected a "
            "sequence at line 1 column 0 | body: {\"hits\":[]}");
  EXPECT_EQ(services.server().requests()[0].header("Authorization"), std::nullopt);
}

TEST(ModrinthVersionEntries, EveryVersionIsListedInOrderUnderItsIdOrNumber) {
  const test::FakeContentServices services;
  auto first = services.modrinth_version("p", {.id = "abc", .version_number = "1.0"});
  auto second = services.modrinth_version(
      "p", {.id = "", .version_number = "0.9", .version_type = "beta", .loaders = {}});
  // With a null id the entry falls back to its version number, so "0.9" appears as its id below.
  second["id"] = nullptr;
  const auto versions = serde::from_json<std::vector<ModrinthProjectVersion>>(
      nlohmann::json::array({first, second}).dump());
  // The entries keep the order of the input, and the beta is listed along with the release.
  EXPECT_EQ(
      serde::to_json(modrinth_versions_to_entries(versions)),
      R"([{"id":"abc","name":"p 1.0","version_number":"1.0","version_type":"release",)"
      R"("game_versions":["1.20.1"],"loaders":["fabric"],"date":"2024-06-17T06:00:13.853652Z"},)"
      R"({"id":"0.9","name":"p 0.9","version_number":"0.9","version_type":"beta",)"
      R"("game_versions":["1.20.1"],"loaders":[],"date":"2024-06-17T06:00:13.853652Z"}])");
}

}  // namespace
}  // namespace fernwick::content::providers::modrinth
