/*
 * Checks the Modrinth search from request to result: the facets text built from the filters, the
 * query sent, the conversion of hits, and the error texts and log warnings. The facet tests call
 * search_facets directly and need no server. The others run modrinth_search against the fake
 * services, with base addresses set through the configuration. Both start from the request helper,
 * whose offset of 20 and page size of 10 return in the query and the pagination.
 */
#include "content/providers/modrinth/modrinth_search.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/providers/modrinth/modrinth_repository.h"
#include "support/fakes/content_world.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::content::providers::modrinth {
namespace {

using nlohmann::json;
using test::FakeContentServices;
using test::FakeResponse;

ModificationSearchRequest request(std::vector<std::string> categories = {},
                                  std::optional<std::string> game_version = std::nullopt) {
  return {.project_type = "mod",
          .offset = 20,
          .page_size = 10,
          .game_version = std::move(game_version),
          .categories = std::move(categories)};
}

// Each category, excluded category and loader gets a group of its own, while the game versions
// share one, because Modrinth wants every group to match but only one entry within a group. Quotes
// in a value are escaped, so it can't close its string and add a group.
TEST(ModrinthFacets, GroupsFollowTheRequestAndNoTextLeavesItsString) {
  auto full = request({"Adventure", "Magic"}, "1.20.1,1.20.4");
  full.excluded_categories = {"cursed"};
  full.modloader = "Fabric";
  auto loader_only = request();
  // The Cyrillic capital (D0 9C) must become its small letter (D0 BC), so lowercasing has to go
  // beyond ASCII. The project type keeps its capitals.
  auto capitals = request({"\xD0\x9C\xD0\xB0\xD0\xB3\xD0\xB8\xD1\x8F"});  // Магия
  capitals.project_type = "ResourcePack";
  // The version text contains a comma and is split there first, giving 1.20"] and ["x, and each
  // piece is then escaped separately.
  auto hostile = request({R"(a"],["project_type:modpack)"}, R"(1.20"],["x)");
  struct Case {
    ModificationSearchRequest input;
    std::string expected;
  };
  // Versions are split at commas and empty pieces dropped, but spaces stay: ",1.20.1,,1.20.4 ,"
  // gives "1.20.1" and "1.20.4 ".
  std::vector<Case> cases = {
      {request(), R"([["project_type:mod"]])"},
      {full,
       R"([["project_type:mod"],["categories:adventure"],["categories:magic"],)"
       R"(["categories:!cursed"],["categories:fabric"],["versions:1.20.1","versions:1.20.4"]])"},
      {request({}, "1.20.1"), R"([["project_type:mod"],["versions:1.20.1"]])"},
      {request({}, ",1.20.1,,1.20.4 ,"),
       R"([["project_type:mod"],["versions:1.20.1","versions:1.20.4 "]])"},
      {request({}, ""), R"([["project_type:mod"]])"},
      {capitals,
       "[[\"project_type:ResourcePack\"],[\"categories:\xD0\xBC\xD0\xB0\xD0\xB3\xD0\xB8\xD1\x8F\"]"
       "]"},
      {hostile,
       R"([["project_type:mod"],["categories:a\"],[\"project_type:modpack"],["versions:1.20\"]","versions:[\"x"]])"},
  };
  for (const auto* loader : {"NeoForge", "neoforge", "liteloader", ""}) {
    loader_only.modloader = loader;
    // Both spellings of NeoForge have 8 characters, which picks them out here. They give the same
    // lowercase group, while liteloader adds none.
    cases.push_back({loader_only, std::string_view(loader).size() == 8
                                      ? R"([["project_type:mod"],["categories:neoforge"]])"
                                      : R"([["project_type:mod"]])"});
  }
  for (const auto& c : cases) EXPECT_EQ(search_facets(c.input), c.expected) << c.expected;
}

class ModrinthSearchTest : public test::ContentWorldTest {};

TEST_F(ModrinthSearchTest, ARequestCarriesEveryParameterAndTheAnswerBecomesHits) {
  json featured = FakeContentServices::modrinth_hit("AANobbMI", "  Sodium  ");
  featured["featured_gallery"] = "https://cdn.modrinth.com/data/AANobbMI/images/f.png";
  json gallery = FakeContentServices::modrinth_hit("gvQqBUqZ", "Lithium");
  // Without a featured picture the first gallery picture is taken, so the second entry must not
  // show up in the result.
  gallery["gallery"] = {"https://cdn.modrinth.com/data/gvQqBUqZ/images/a.png", "b.png"};
  gallery["project_type"] = "modpack";
  services.set_modrinth_hits({featured, gallery, FakeContentServices::modrinth_hit("x", "Bare")},
                             1234);
  // The address ends in a slash and the picture paths begin with one, yet the expected results
  // have just one between them.
  configure([](auto& c) { c.network_settings.modrinth_cdn_base_url = "https://mirror.test/mr/"; });
  auto asked = request({"Adventure"}, "1.20.1");
  asked.sort = "downloads";
  asked.search_filter = "fast render";
  const auto page = test::run_async(modrinth_search(asked));

  const auto searches = services.server().requests("/modrinth/v2/search");
  ASSERT_EQ(searches.size(), 1u);
  // The query is form-encoded: the space becomes a plus sign, and the facets decode to
  // [["project_type:mod"],["categories:adventure"],["versions:1.20.1"]].
  EXPECT_EQ(searches[0].query,
            "limit=10&offset=20&index=downloads&query=fast+render&facets="
            "%5B%5B%22project_type%3Amod%22%5D%2C%5B%22categories%3Aadventure%22%5D%2C%5B%22"
            "versions%3A1.20.1%22%5D%5D");
  EXPECT_EQ(page.pagination, (SearchPagination{20, 10, 1234}));
  ASSERT_EQ(page.mods.size(), 3u);
  const ModificationHit& first = page.mods[0];
  // Only the leading spaces are removed from the title.
  EXPECT_EQ(first.name, "Sodium  ");
  EXPECT_EQ(first.id, "AANobbMI");
  // The page link stays on modrinth.com; the mirror replaces the host of the pictures alone.
  EXPECT_EQ(first.website_url, "https://modrinth.com/mod/AANobbMI");
  EXPECT_EQ(first.icon_url, "https://mirror.test/mr/data/AANobbMI/icon.png");
  EXPECT_EQ(first.featured_gallery, "https://mirror.test/mr/data/AANobbMI/images/f.png");
  // The loader list also carries "utility", which is no loader, while the hit's categories stay
  // empty.
  EXPECT_EQ(first.loader, (std::vector<std::string>{"fabric", "utility"}));
  EXPECT_EQ(first.versions, (std::vector<std::string>{"1.20.1", "1.20.4"}));
  EXPECT_EQ(first.follows, 34);
  EXPECT_EQ(first.date, "2024-02-02T00:00:00Z");
  EXPECT_TRUE(first.categories.empty() && first.files.empty() && first.dependencies.empty());
  EXPECT_EQ(page.mods[1].project_type, "mod");  // the searched type, whatever the hit says
  EXPECT_EQ(page.mods[1].featured_gallery, "https://mirror.test/mr/data/gvQqBUqZ/images/a.png");
  EXPECT_EQ(page.mods[2].featured_gallery, std::nullopt);
}

TEST_F(ModrinthSearchTest, FailuresAreLoggedAndAnsweredWithTheirOwnText) {
  test::run_async(modrinth_repository());  // the catalogue is there before the failures
  services.server().on("GET", "/modrinth/v2/search").reply(FakeResponse::text(503, " busy \n"));
  test::LogCapture log;
  const auto failure = [&] { return test::failure_of(modrinth_search(request())); };
  EXPECT_EQ(failure(), "Modrinth API failed: HTTP 503 Service Unavailable — busy");
  // A 503 is tried once more before the search gives up. The single scripted reply answers both
  // attempts, and its text is trimmed to "busy".
  EXPECT_EQ(services.server().count("/modrinth/v2/search"), 2u);
  configure([](auto& c) { c.network_settings.modrinth_base_url = "api.example/v2"; });
  EXPECT_EQ(failure(), "Invalid URL: relative URL without a base");
  std::vector<std::string> warnings;
  for (const auto& record : log.records()) {
    if (record.target == "Fernwick::modification::modrinth::repository" &&
        record.level == "warning")
      warnings.push_back(record.text);
  }
  // There is one warning for each failed search, not for each attempt: the 503 was asked twice but
  // logged once.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "Failed to fetch modrinth modifications: Modrinth API failed: HTTP 503 Service "
                "Unavailable — busy",
                "Failed to fetch modrinth modifications: Invalid URL: relative URL without "
                "a base"}));
}

}  // namespace
}  // namespace fernwick::content::providers::modrinth
