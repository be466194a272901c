/*
 * Pins how the loader lists are read and written: Forge, OptiFine and Fabric entries, the loader
 * items of the Fabric and Quilt kind, and Forge promotions. Tables of small texts go through a
 * read and a write, with error texts compared whole. Types that are only read here are checked
 * field by field. The last test reads real service documents from the shared fixtures.
 */
#include "game/versions/loader_version_lists.h"

#include <gtest/gtest.h>

#include "round_trip.h"
#include "serde/error.h"
#include "serde/json.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::versions {
namespace {

// The output is either the JSON written back or the complete error text of the read.
struct ListCase {
  std::string_view input;
  std::string_view output;
};

TEST(LoaderVersionLists, ForgeEntries) {
  // An entry may be an object or an array; an array is read by position as minecraft_version,
  // recommended, latest, all_versions, and is written back as an object. Only recommended may be
  // absent. Three elements are too few, and a fifth is reported as trailing characters where it
  // starts, in column 24.
  const ListCase cases[] = {
      {R"([{"minecraft_version":"1.20.1","recommended":null,"latest":"47.2.0","all_versions":["47.2.0"]},)"
       R"({"minecraft_version":"1.19","latest":"","all_versions":[]}])",
       R"([{"minecraft_version":"1.20.1","recommended":null,"latest":"47.2.0","all_versions":["47.2.0"]},)"
       R"({"minecraft_version":"1.19","recommended":null,"latest":"","all_versions":[]}])"},
      {R"([["1.20.1","47.1.0","47.2.0",["47.2.0"]]])",
       R"([{"minecraft_version":"1.20.1","recommended":"47.1.0","latest":"47.2.0","all_versions":["47.2.0"]}])"},
      {R"([{"minecraft_version":"1.20.1","all_versions":[]}])",
       "missing field `latest` at line 1 column 49"},
      {R"([{"all_versions":[]}])", "missing field `minecraft_version` at line 1 column 20"},
      {R"([["1.20.1",null,"x"]])",
       "invalid length 3, expected struct ForgeVersion with 4 elements at line 1 column 20"},
      {R"([["1.20.1",null,"x",[],5]])", "trailing characters at line 1 column 24"},
      {"[]", "[]"},
      {"[] x", "trailing characters at line 1 column 4"},
  };
  for (const ListCase& c : cases)
    EXPECT_EQ(round_trip<std::vector<ForgeVersion>>(c.input), c.output) << c.input;
}

TEST(LoaderVersionLists, OptifineAndFabricEntries) {
  // The last position, forge, may be left off an array, so four elements are enough and give a
  // null forge. With three the filename is missing too and the read fails, although the message
  // speaks of 5 elements.
  const ListCase optifine[] = {
      {R"([["1.20.1","HD_U","I6","OptiFine_1.20.1_HD_U_I6.jar"]])",
       R"([{"mcversion":"1.20.1","type":"HD_U","patch":"I6","filename":"OptiFine_1.20.1_HD_U_I6.jar","forge":null}])"},
      {R"([["1.20.1","HD_U","I6"]])",
       "invalid length 3, expected struct OptifineVersion with 5 elements at line 1 column 23"},
      {R"([{"mcversion":"1","type":"t","patch":"p","filename":"f","forge":"Forge 47.1.0"}])",
       R"([{"mcversion":"1","type":"t","patch":"p","filename":"f","forge":"Forge 47.1.0"}])"},
      {"[7]", "invalid type: integer `7`, expected struct OptifineVersion at line 1 column 2"},
  };
  for (const ListCase& c : optifine) {
    EXPECT_EQ(round_trip<std::vector<OptifineVersion>>(c.input), c.output) << c.input;
  }
  // The stable flag is required here and must be a real boolean. A field given twice is an error
  // even when both values are equal.
  const ListCase fabric[] = {
      {R"([{"version":"1.21","stable":true,"extra":1}])", R"([{"version":"1.21","stable":true}])"},
      {R"([{"version":"1.21"}])", "missing field `stable` at line 1 column 19"},
      {R"([{"version":"1.21","stable":"yes"}])",
       "invalid type: string \"yes\", expected a boolean at line 1 column 33"},
      {R"([{"version":"a","version":"a","stable":true}])",
       "duplicate field `version` at line 1 column 25"},
  };
  for (const ListCase& c : fabric)
    EXPECT_EQ(round_trip<std::vector<FabricVersion>>(c.input), c.output) << c.input;
}

TEST(LoaderVersionLists, LoaderListEntriesAndPromotions) {
  // The three items cover a null, a present and an absent intermediary. Unknown keys such as x and
  // launcherMeta are skipped.
  const auto items = serde::from_json<std::vector<LoaderMetaItem>>(
      R"([{"loader":{"maven":"m","version":"0.16.9","x":1},"intermediary":null,"launcherMeta":{}},)"
      R"({"loader":{"maven":"m","version":"0.16.8","stable":true},"intermediary":{"maven":"i","version":"1.21"}},)"
      R"({"loader":{"maven":"m","version":"0.16.7"}}])");
  ASSERT_EQ(items.size(), 3u);
  // Unlike in the Fabric game list above, a loader item may leave out stable; it then tests as
  // false and the read goes on.
  EXPECT_FALSE(items[0].loader.stable);
  EXPECT_FALSE(items[0].intermediary);
  EXPECT_EQ(items[1].loader.stable, true);
  // An assertion, because the next line dereferences the intermediary.
  ASSERT_TRUE(items[1].intermediary);
  EXPECT_FALSE(items[1].intermediary->stable);
  EXPECT_FALSE(items[2].intermediary);
  try {
    (void)serde::from_json<std::vector<LoaderMetaItem>>(R"([{"loader":{"maven":"m"}}])");
    // Reached only if the read does not throw; without it a missing error would pass unnoticed.
    ADD_FAILURE();
  } catch (const serde::Error& e) {
    EXPECT_STREQ(e.what(), "missing field `version` at line 1 column 24");
  }

  const auto promotions = serde::from_json<ForgeLatestVersionsInfo>(
      R"({"homepage":"h","promos":{"1.20.1-latest":"47.2.0","1.20.1-latest":"47.3.0"}})");
  // Promotions are a map, so a repeated key is no error and the last value wins: 47.3.0 replaces
  // 47.2.0. This differs from a repeated struct field, which is refused.
  EXPECT_EQ(promotions.promos.at("1.20.1-latest"), "47.3.0");
  try {
    (void)serde::from_json<ForgeLatestVersionsInfo>(R"({"promos":{}})");
    ADD_FAILURE();
  } catch (const serde::Error& e) {
    // The homepage is required even though the promotions themselves are there.
    EXPECT_STREQ(e.what(), "missing field `homepage` at line 1 column 13");
  }
}

TEST(LoaderVersionLists, RealServiceDocumentsRead) {
  {
    FW_REQUIRE_SHARED_FIXTURE(path, "loaders/fabric/meta_v2_versions_game.json");
    // The count is that of this fixture and changes with it.
    EXPECT_EQ(serde::from_json<std::vector<FabricVersion>>(test::read_file(path)).size(), 45u);
  }
  {
    FW_REQUIRE_SHARED_FIXTURE(path, "loaders/fabric/meta_v2_versions_loader_1.19.2.json");
    const auto items = serde::from_json<std::vector<LoaderMetaItem>>(test::read_file(path));
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].intermediary);
  }
  {
    FW_REQUIRE_SHARED_FIXTURE(path, "loaders/forge/promotions_slim.json");
    const auto promotions = serde::from_json<ForgeLatestVersionsInfo>(test::read_file(path));
    // The keys join the game version and the kind of promotion with a dash; the value is a bare
    // Forge version without the game version in front.
    EXPECT_EQ(promotions.promos.at("1.12.2-recommended"), "14.23.5.2859");
  }
  {
    FW_REQUIRE_SHARED_FIXTURE(path, "loaders/forge/maven-metadata.json");
    const auto index = serde::from_json<ForgeMavenIndex>(test::read_file(path));
    // In this index the keys are bare game versions, with no suffix as in the promotions. A
    // missing key makes at throw and so fails the test.
    EXPECT_FALSE(index.at("1.20.1").empty());
  }
}

}  // namespace
}  // namespace fernwick::game::versions
