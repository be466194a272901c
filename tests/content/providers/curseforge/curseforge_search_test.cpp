/*
 * Checks how a search request becomes a CurseForge query and how the answer becomes a page of
 * hits. The first test covers the pure mappings for loader, sort order and query parameters. The
 * fixture tests go through a fake service: category slugs are first resolved to ids with the
 * category list, then the search is sent, and each project is turned into a hit. They also show
 * which failures end a search and which only narrow it.
 */
#include "content/providers/curseforge/curseforge_search.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fakes/content_world.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::content::providers::curseforge {
namespace {

using nlohmann::json;
using test::FakeContentServices;
using test::FakeResponse;

TEST(CurseForgeSearchQuery, LoadersAndSortNamesMapToTheServiceNumbers) {
  // Loader names match in any letter case. An unknown loader gives no number, just like none at
  // all, so it does not restrict the search.
  for (const auto& [loader, expected] :
       std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
           {"forge", "1"},
           {"Fabric", "4"},
           {"QUILT", "5"},
           {"NeoForge", "6"},
           {"liteloader", std::nullopt},
           {std::nullopt, std::nullopt}})
    EXPECT_EQ(curseforge_loader_type(loader), expected) << loader.value_or("none");
  // Sort names are matched exactly, unlike loaders: "Downloads" with a capital falls back to 1,
  // the number for relevance, as does the unknown "name".
  for (const auto& [sort, expected] :
       std::vector<std::pair<std::optional<std::string>, std::string>>{{"relevance", "1"},
                                                                       {std::nullopt, "1"},
                                                                       {"downloads", "6"},
                                                                       {"Downloads", "1"},
                                                                       {"follows", "2"},
                                                                       {"updated", "3"},
                                                                       {"newest", "11"},
                                                                       {"name", "1"}})
    EXPECT_EQ(curseforge_sort_field(sort), expected) << sort.value_or("none");

  // The offset is sent unchanged as the index, so it counts projects and not pages: offset 40 with
  // a page size of 20 starts at the third page.
  ModificationSearchRequest request{.project_type = "shader", .offset = 40, .page_size = 20};
  const net::http::HeaderList fixed = {{"gameId", "432"},  {"classId", "6552"},
                                       {"pageSize", "20"}, {"index", "40"},
                                       {"sortField", "1"}, {"sortOrder", "desc"}};
  EXPECT_EQ(search_query(request, {}), fixed);
  request.search_filter = "";
  request.game_version = "";
  EXPECT_EQ(search_query(request, {}).back(),
            (std::pair<std::string, std::string>{"gameVersion", ""}));
  request.search_filter = "jei";
  request.game_version = "1.20.1,1.20.4";
  request.modloader = "NeoForge";
  // The lists are compared in order, so the optional parameters have to follow the fixed ones in
  // this sequence.
  auto full = fixed;
  full.insert(full.end(), {{"searchFilter", "jei"},
                           {"gameVersion", "1.20.1,1.20.4"},
                           {"modLoaderType", "6"},
                           {"categoryIds", "[423,423]"}});
  // Ids are written as one bracketed list, and a repeated id is not removed.
  EXPECT_EQ(search_query(request, {423, 423}), full);
}

class CurseForgeSearchTest : public test::ContentWorldTest {
 protected:
  // Runs the coroutine to its end, and a failed search throws out of here.
  ModificationSearchPage search(ModificationSearchRequest request) {
    return test::run_async(curseforge_search(std::move(request)));
  }
};

TEST_F(CurseForgeSearchTest, SlugsOfTheClassBecomeIdsAndProjectsBecomeHits) {
  json plain = FakeContentServices::curseforge_mod(238222, "JEI");
  // This category belongs to class 12 while the search is for class 6, so its slug must not appear
  // in the hit.
  plain["categories"].push_back(
      {{"id", 393}, {"name", "16x"}, {"slug", "16x"}, {"classId", 12}, {"parentCategoryId", 12}});
  // The first screenshot has a thumbnail but no url. The gallery image is taken from the first one
  // only, so the second does not step in.
  plain["screenshots"] = {{{"thumbnailUrl", "t.png"}},
                          {{"url", "https://media.forgecdn.net/attachments/2.png"}}};
  // A project with as little as the records allow: its missing author, logo and website have to
  // come out as empty strings.
  json bare = FakeContentServices::curseforge_mod(7, "Bare");
  bare["authors"] = json::array();
  bare.erase("logo");
  bare["links"] = json::object();
  // Plain http here, to show that the CDN address is replaced for that scheme as well as for
  // https.
  bare["screenshots"] = {{{"url", "http://media.forgecdn.net/attachments/1.png"}}};
  services.set_curseforge_mods({plain, bare}, 321);
  configure(
      [](auto& c) { c.network_settings.curseforge_cdn_base_url = "https://mirror.test/cf/"; });
  // Of the three slugs only map-information resolves: 16x belongs to another class and "nothing"
  // is unknown. Both are dropped without an error, which leaves the single id 423 in the query.
  const auto page = search({.project_type = "mod",
                            .offset = 3000000000ULL,
                            .page_size = 2,
                            .modloader = "fabric",
                            .categories = {"map-information", "16x", "nothing"}});
  const auto asked = services.server().requests("/curseforge/v1/mods/search");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query,
            "gameId=432&classId=6&pageSize=2&index=3000000000&sortField=1&sortOrder=desc&"
            "modLoaderType=4&categoryIds=%5B423%5D");
  // The page reports the offset as a signed 32-bit number, so 3000000000 becomes 3000000000 -
  // 4294967296 = -1294967296. The request above still carries the full value.
  EXPECT_EQ(page.pagination, (SearchPagination{-1294967296, 2, 321}));
  ASSERT_EQ(page.mods.size(), 2u);
  EXPECT_EQ(page.mods[0].id, "238222");
  EXPECT_EQ(page.mods[0].author, "someone");
  EXPECT_EQ(page.mods[0].icon_url, "https://mirror.test/cf/avatars/thumbnails/1/1.png");
  // The loader field of a hit holds category slugs, not mod loader names.
  EXPECT_EQ(page.mods[0].loader, std::vector<std::string>{"map-information"});
  EXPECT_EQ(page.mods[0].featured_gallery, std::nullopt);  // the first screenshot has no url
  EXPECT_EQ(page.mods[0].website_url, "https://www.curseforge.com/minecraft/mc-mods/jei");
  EXPECT_EQ(page.mods[0].follows, 0);
  EXPECT_TRUE(page.mods[0].categories.empty() && page.mods[0].versions.empty());
  EXPECT_EQ(page.mods[1].author, "");
  EXPECT_EQ(page.mods[1].icon_url, "");
  EXPECT_EQ(page.mods[1].website_url, "");
  EXPECT_EQ(page.mods[1].featured_gallery, "https://mirror.test/cf/attachments/1.png");
}

TEST_F(CurseForgeSearchTest, AFailedCategoryListOnlyDropsTheCategoriesAndAFailedSearchFails) {
  services.server().on("GET", "/curseforge/v1/categories").reply(FakeResponse::text(500, "down"));
  // Has to exist before the search runs, as the records are read from it afterwards.
  test::LogCapture log;
  EXPECT_TRUE(search({.project_type = "mod", .page_size = 5, .categories = {"map-information"}})
                  .mods.empty());
  // The search itself was sent, only without the category filter.
  EXPECT_EQ(
      services.server().requests("/curseforge/v1/mods/search").at(0).query.find("categoryIds"),
      std::string::npos);
  bool logged = false;
  for (const auto& r : log.records()) {
    logged |= r.level == "error" && r.target == "Fernwick::modification::curseforge::provider" &&
              r.text ==
                  "[CurseForge] Failed to load categories: CurseForge categories failed: HTTP 500 "
                  "Internal Server Error — down";
  }
  EXPECT_TRUE(logged);
  // From here on the search route itself fails, and that error reaches the caller with the status
  // and the body text.
  services.server().on("GET", "/curseforge/v1/mods/search").reply(FakeResponse::text(403, "key"));
  try {
    search({.project_type = "mod"});
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "CurseForge search failed: HTTP 403 Forbidden — key");
  }
}

TEST_F(CurseForgeSearchTest, TheRecordedSearchAnswer) {
  if (!services.serve_shared_fixtures()) GTEST_SKIP() << "the shared fixtures are absent";
  // No CDN base is configured in this test, so the gallery address below keeps its original host.
  const auto page = search({.project_type = "mod", .page_size = 50, .search_filter = "jei"});
  ASSERT_FALSE(page.mods.empty());
  EXPECT_EQ(page.mods[0].name, "Just Enough Items (JEI)");
  EXPECT_EQ(page.mods[0].loader, (std::vector<std::string>{"map-information", "library-api"}));
  EXPECT_EQ(page.mods[0].featured_gallery,
            "https://media.forgecdn.net/attachments/31/417/thzzdin.png");
}

}  // namespace
}  // namespace fernwick::content::providers::curseforge
