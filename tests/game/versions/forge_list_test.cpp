/*
 * Checks how raw Forge data becomes a list with one entry per game version. Prefixed Maven version
 * texts are cut to bare Forge versions, then the Maven index is joined with the promotions to pick
 * a latest and a recommended version. Small hand-written inputs pin the exact JSON, and the shared
 * fixtures repeat the check on real documents.
 */
#include "game/versions/forge_list.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::versions {
namespace {

TEST(ForgeList, BareVersionsFromMavenTexts) {
  // The bare version is the part after the first dash and before a second one, so
  // 1.7.10-10.13.4.1614-1.7.10 loses both ends. A text without a dash stays whole.
  EXPECT_EQ(
      forge_version_from_maven({"1.20.1-47.2.0", "1.7.10-10.13.4.1614-1.7.10",
                                "1.12.2-14.23.5.2859", "1.8-11.14.0.1237-1.8", "odd"}),
      (std::vector<std::string>{"47.2.0", "10.13.4.1614", "14.23.5.2859", "11.14.0.1237", "odd"}));
}

TEST(ForgeList, PromotionsNameLatestAndRecommendedElseTheFirstVersion) {
  const ForgeMavenIndex index = {
      {"1.20.1", {"1.20.1-47.2.0", "1.20.1-47.1.0"}},
      {"1.19", {"1.19-41.0.1"}},
      {"1.0", {}},
  };
  ForgeLatestVersionsInfo promotions{
      "h", {{"1.20.1-latest", "47.3.0"}, {"1.20.1-recommended", "47.2.0"}}};
  // Entries come out oldest game version first, although the index is written newest first. 1.19
  // has no promotions, so latest falls back to its first version and recommended stays null; 1.0
  // has no versions to fall back on and gets an empty latest.
  EXPECT_EQ(
      serde::to_json(build_forge_versions(index, promotions)),
      R"([{"minecraft_version":"1.0","recommended":null,"latest":"","all_versions":[]},)"
      R"({"minecraft_version":"1.19","recommended":null,"latest":"41.0.1","all_versions":["41.0.1"]},)"
      R"({"minecraft_version":"1.20.1","recommended":"47.2.0","latest":"47.3.0",)"
      R"("all_versions":["47.2.0","47.1.0"]}])");
  promotions.promos.clear();
  // Entry 2 is 1.20.1 in the sorted result; with its promotion gone, latest drops from 47.3.0 to
  // the first listed version.
  EXPECT_EQ(build_forge_versions(index, promotions)[2].latest, "47.2.0");
}

TEST(ForgeList, RealIndexAndPromotions) {
  FW_REQUIRE_SHARED_FIXTURE(index_path, "loaders/forge/maven-metadata.json");
  FW_REQUIRE_SHARED_FIXTURE(promos_path, "loaders/forge/promotions_slim.json");
  const auto list =
      build_forge_versions(serde::from_json<ForgeMavenIndex>(test::read_file(index_path)),
                           serde::from_json<ForgeLatestVersionsInfo>(test::read_file(promos_path)));
  auto entry = std::find_if(list.begin(), list.end(),
                            [](const ForgeVersion& v) { return v.minecraft_version == "1.12.2"; });
  ASSERT_NE(entry, list.end());
  EXPECT_EQ(entry->recommended, "14.23.5.2859");
  EXPECT_NE(std::find(entry->all_versions.begin(), entry->all_versions.end(), "14.23.5.2859"),
            entry->all_versions.end());
  auto old = std::find_if(list.begin(), list.end(),
                          [](const ForgeVersion& v) { return v.minecraft_version == "1.7.10"; });
  ASSERT_NE(old, list.end());
  // Versions of this age can repeat the game version at the end, so a cut that handled only the
  // prefix would show up here.
  for (const std::string& v : old->all_versions)
    EXPECT_EQ(v.find("1.7.10"), std::string::npos) << v;
}

}  // namespace
}  // namespace fernwick::game::versions
