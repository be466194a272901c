/*
 * Checks how an asset index becomes a list of download jobs. asset_layout picks the folder scheme
 * from the index id, by hash or by name, and asset_object_jobs walks the objects in name order,
 * leaving out entries it cannot use. A document without a usable "objects" map fails as a whole.
 */
#include "game/install/asset_jobs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fernwick::game::install {
namespace {

namespace fs = std::filesystem;

// Three good objects, two of which share a hash, and entries that are each wrong in one way. The
// sizes 1.5, -1, "1" and a missing one, as well as a numeric hash, make an entry drop out. The
// name "../escape.txt" matters only where names become paths.
constexpr std::string_view kIndex = R"({
  "map_to_resources": true,
  "objects": {
    "sounds/b.ogg": {"hash": "ab11111111111111111111111111111111111111", "size": 7},
    "a/shared.png": {"hash": "cd22222222222222222222222222222222222222", "size": 3},
    "z/shared-too.png": {"hash": "cd22222222222222222222222222222222222222", "size": 3},
    "fraction": {"hash": "ef33333333333333333333333333333333333333", "size": 1.5},
    "negative": {"hash": "ef33333333333333333333333333333333333333", "size": -1},
    "text-size": {"hash": "ef33333333333333333333333333333333333333", "size": "1"},
    "no-size": {"hash": "ef33333333333333333333333333333333333333"},
    "number-hash": {"hash": 12, "size": 1},
    "../escape.txt": {"hash": "0144444444444444444444444444444444444444", "size": 2},
    "evil-hash": {"hash": "../../../../etc/passwd", "size": 2}
  }
})";

TEST(AssetJobsTest, NormalLayoutByHashInNameOrder) {
  const auto jobs = asset_object_jobs(kIndex, asset_layout("/g", "legacy"));

  ASSERT_TRUE(jobs) << jobs.error().what();
  std::vector<std::string> targets;
  for (const auto& job : *jobs) targets.push_back(job.path.generic_string());
  // Name order is "../escape.txt", "a/shared.png", "sounds/b.ogg", "z/shared-too.png". The first
  // is allowed here because its name is not part of the path. The shared hash gives the same
  // target twice, so the list is not deduplicated at this stage.
  EXPECT_EQ(targets,
            (std::vector<std::string>{
                "/g/assets/objects/01/0144444444444444444444444444444444444444",  // ../escape.txt
                "/g/assets/objects/cd/cd22222222222222222222222222222222222222",
                "/g/assets/objects/ab/ab11111111111111111111111111111111111111",
                "/g/assets/objects/cd/cd22222222222222222222222222222222222222",
            }));
  // Index 2 is sounds/b.ogg, the third usable name in that order.
  const auto& sound = (*jobs)[2];
  EXPECT_EQ(sound.url,
            "https://resources.download.minecraft.net/ab/ab11111111111111111111111111111111111111");
  EXPECT_EQ(sound.sha1, "ab11111111111111111111111111111111111111");
  EXPECT_EQ(sound.size, 7u);
}

TEST(AssetJobsTest, PreSixteenLaysOutByNameAndKeepsNamesInside) {
  const auto jobs = asset_object_jobs(kIndex, asset_layout("/g", "pre-1.6"));

  ASSERT_TRUE(jobs);
  std::vector<std::string> targets;
  for (const auto& job : *jobs) targets.push_back(job.path.generic_string());
  // Files are now stored under their names, so "../escape.txt" would leave the folder and is
  // dropped, and the two objects with one hash get separate targets.
  EXPECT_EQ(targets, (std::vector<std::string>{"/g/assets/virtual/pre-1.6/a/shared.png",
                                               "/g/assets/virtual/pre-1.6/sounds/b.ogg",
                                               "/g/assets/virtual/pre-1.6/z/shared-too.png"}));
  // The id is compared with its case: another spelling gets the layout by hash.
  EXPECT_FALSE(asset_layout("/g", "PRE-1.6").by_name);
}

TEST(AssetJobsTest, DocumentsThatCannotBeUsedFail) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"objects": {}})", ""},
      {R"({"virtual": true})", "An unexpected error has ocurred. missing asset objects"},
      {R"({"objects": []})", "An unexpected error has ocurred. missing asset objects"},
      {R"({"objects": {"x": {"hash": "a", "size": 1}}})",
       "An unexpected error has ocurred. invalid asset hash for x: a"},
  };
  for (const Case& c : cases) {
    const auto jobs = asset_object_jobs(c.text, asset_layout("/g", "1"));
    if (c.error.empty()) {
      ASSERT_TRUE(jobs);
      EXPECT_TRUE(jobs->empty());
    } else {
      ASSERT_FALSE(jobs) << c.text;
      EXPECT_EQ(jobs.error().what(), c.error);
    }
  }
  const auto broken = asset_object_jobs("{not json", asset_layout("/g", "1"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ClientDownloaderError::Kind::UnknownError);
}

}  // namespace
}  // namespace fernwick::game::install
