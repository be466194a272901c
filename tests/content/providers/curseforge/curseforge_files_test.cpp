/*
 * Checks the pure functions that work on CurseForge file records: choosing the file to install,
 * finding its digest, and turning files into the versions shown on a modpack page. No server is
 * involved; each test builds its records by hand.
 */
#include "content/providers/curseforge/curseforge_files.h"

#include <gtest/gtest.h>

#include "serde/json.h"

namespace fernwick::content::providers::curseforge {
namespace {

CurseForgeFile file(std::int64_t id, std::int32_t release_type,
                    std::vector<std::string> game_versions = {}) {
  return {.id = id,
          .file_name = "f" + std::to_string(id) + ".jar",
          .release_type = release_type,
          .game_versions = std::move(game_versions)};
}

TEST(CurseForgeFiles, TheFirstReleaseElseTheFirstFile) {
  // Release type 1 wins over position: file 3 is the first of that type, and 4 comes too late.
  // Without one, the first file is taken.
  const std::vector<CurseForgeFile> mixed = {file(1, 2), file(2, 3), file(3, 1), file(4, 1)};
  EXPECT_EQ(pick_file(mixed)->id, 3);
  const std::vector<CurseForgeFile> alphas = {file(5, 3), file(6, 3)};
  EXPECT_EQ(pick_file(alphas)->id, 5);
  EXPECT_EQ(pick_file({}), nullptr);
}

TEST(CurseForgeFiles, OnlyTheSha1OfAFileIsItsPublishedDigest) {
  auto f = file(1, 1);
  EXPECT_FALSE(published_digest(f));
  // The entry with algorithm 2 stands first, so the digest must be chosen by algorithm number and
  // not by position.
  f.hashes = std::vector<CurseForgeFileHash>{{"227343c41d400cea82e949bd411480af", 2},
                                             {"480813d80c8a32cc3d05950250f9b3390a1d931d", 1}};
  const auto digest = published_digest(f);
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->algorithm, DigestAlgorithm::kSha1);
  EXPECT_EQ(digest->hex, "480813d80c8a32cc3d05950250f9b3390a1d931d");
}

TEST(CurseForgeFiles, FilesBecomeTheModpackVersionsOfThePage) {
  // Game version strings mix two things: 1.20.1 stays a game version, while the others are
  // lowercased into loaders, even Client. Files without a display name show their file name
  // instead.
  auto with_name = file(4644453, 1, {"1.20.1", "Forge", "NeoForge", "Client", ""});
  with_name.display_name = "JEI 15.2";
  EXPECT_EQ(
      serde::to_json(curseforge_files_to_versions({with_name, file(2, 2), file(3, 4)})),
      R"([{"id":"4644453","name":"JEI 15.2","version_number":"JEI 15.2","version_type":"release",)"
      R"("game_versions":["1.20.1"],"loaders":["forge","neoforge","client",""],"date":""},)"
      R"({"id":"2","name":"f2.jar","version_number":"f2.jar","version_type":"beta",)"
      R"("game_versions":[],"loaders":[],"date":""},)"
      R"({"id":"3","name":"f3.jar","version_number":"f3.jar","version_type":"alpha",)"
      R"("game_versions":[],"loaders":[],"date":""}])");
}

}  // namespace
}  // namespace fernwick::content::providers::curseforge
