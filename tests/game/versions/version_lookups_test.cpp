/*
 * These tests cover the pure lookups on loaded version lists: which loader builds belong to a game
 * version, in what order, and which game versions each loader supports. A small repository built
 * in code serves the Forge, OptiFine and support tests. The NeoForge lookups rest on two parts
 * tested first, the prefix derived from a game version and the newest-first sort key. The last
 * test covers the slot that hands repositories to readers.
 */
#include "game/versions/version_lookups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "serde/json.h"

namespace fernwick::game::versions {
namespace {

using Texts = std::vector<std::string>;

TEST(VersionLookups, NeoforgePrefixes) {
  struct Case {
    std::string_view game_version;
    std::optional<std::string> prefix;
  };
  // A leading "1." is dropped and a missing last number counts as 0, so 1.21.1 gives "21.1." and
  // 1.21 gives "21.0.". Versions that do not start with 1 keep all their numbers. The final dot
  // keeps "21.1." from matching a build such as 21.10.5. Empty parts, signs, letters and a fourth
  // number give no prefix.
  const Case cases[] = {
      {"1.21.1", "21.1."},
      {"1.21", "21.0."},
      {"1.20.4", "20.4."},
      {"26.1", "26.1."},
      {"2", "2."},
      {"1", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"24w14a", std::nullopt},
      {"1.21-pre1", std::nullopt},
      {"1..2", std::nullopt},
      {".1", std::nullopt},
      {"1.21.", std::nullopt},
      {"", std::nullopt},
      {"1.+2", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(neoforge_version_prefix(c.game_version), c.prefix) << c.game_version;
}

TEST(VersionLookups, SortKeysOrderNewestFirst) {
  Texts versions = {"0.26.3",        "0.26.4-beta.4", "21.1.1",  "0.26.4-rc.1", "0.26.4",
                    "0.26.4-beta.5", "21.1.1.1",      "21.1.10", "21.1.9"};
  // The key is a view into the element, so it is valid only while that string stays in place.
  sort_newest_first(versions, [](const std::string& v) { return std::string_view(v); });
  // Numbers compare as numbers, so 21.1.10 is above 21.1.9, and a longer version is above its own
  // beginning. A release is above its prereleases, which go by their number and not their word:
  // beta.4 is above rc.1.
  EXPECT_EQ(versions, (Texts{"21.1.10", "21.1.9", "21.1.1.1", "21.1.1", "0.26.4", "0.26.4-beta.5",
                             "0.26.4-beta.4", "0.26.4-rc.1", "0.26.3"}));
  // A part that is no number becomes 0, and so does one too large for 32 bits, such as 4294967296
  // below. A plus sign is accepted here, though the prefix lookup refuses it.
  EXPECT_EQ(version_sort_key("1.x.3").numbers, (std::vector<std::uint32_t>{1, 0, 3}));
  EXPECT_EQ(version_sort_key("+7.4294967296").numbers, (std::vector<std::uint32_t>{7, 0}));
  EXPECT_EQ(version_sort_key("1.0-beta").suffix_number, 0u);
  EXPECT_FALSE(version_sort_key("1.0-beta").release);
}

TEST(VersionLookups, NeoforgeVersionsOfAGameVersion) {
  const Texts list = {"20.6.119", "21.0.0-beta", "21.0.10-beta", "21.0.167", "21.1.1"};
  EXPECT_EQ(neoforge_versions_for(list, "1.21"),
            (Texts{"21.0.167", "21.0.10-beta", "21.0.0-beta"}));
  // 1.20.1 gives the prefix "20.1.", which none of these builds has. The 20.2 builds are not
  // offered as a near match.
  EXPECT_EQ(neoforge_versions_for({"20.2.1", "20.4.1", "21.0.1"}, "1.20.1"), Texts{});
  EXPECT_EQ(neoforge_versions_for(list, "24w14a"), Texts{});
}

VersionsRepository repository() {
  VersionsRepository r;
  r.minecraft_versions = serde::from_json<MinecraftVersionList>(
      R"({"latest":{"release":"1.21.1","snapshot":"24w14a"},"versions":[)"
      R"({"id":"24w14a","type":"snapshot","url":"u","releaseTime":"r"},)"
      R"({"id":"1.21.1","type":"release","url":"u","releaseTime":"r"},)"
      R"({"id":"1.20.1","type":"release","url":"u","releaseTime":"r"},)"
      R"({"id":"1.21","type":"release","url":"u","releaseTime":"r"}]})");
  // 1.20.1 appears twice, the second time without builds, and 1.19 has no builds at all. Neither
  // empty entry may count as Forge support.
  r.forge_versions = {{"1.20.1", "47.1.0", "47.2.0", {"47.2.0", "47.1.0"}},
                      {"1.19", std::nullopt, "", {}},
                      {"1.20.1", std::nullopt, "other", {}}};
  r.fabric_versions = {{"1.21.1", true}, {"24w14a", false}};
  // The last field varies between a real Forge version, none, blanks, "Forge N/A" and an empty
  // text. Only the first of these counts as working with Forge.
  r.optifine_versions = {{"1.20.1", "HD_U", "I6", "a.jar", "Forge 47.1.0"},
                         {"1.20.1", "HD_U", "I5", "b.jar", std::nullopt},
                         {"1.20.1", "HD_U", "I4", "c.jar", std::nullopt},
                         {"1.19", "HD_U", "H9", "d.jar", "   "},
                         {"1.18", "HD_U", "H8", "e.jar", "Forge N/A"},
                         {"1.17", "HD_U", "H7", "f.jar", ""}};
  r.neoforge_versions = {"21.1.77", "21.0.167", "20.2.1"};
  return r;
}

TEST(VersionLookups, ForgeAndOptifineOfAGameVersion) {
  const VersionsRepository r = repository();
  // Of the two entries for 1.20.1 the first is returned.
  EXPECT_EQ(
      serde::to_json(forge_versions_for(r, "1.20.1")),
      R"({"minecraft_version":"1.20.1","recommended":"47.1.0","latest":"47.2.0","all_versions":["47.2.0","47.1.0"]})");
  // An unknown game version gives an empty record carrying the asked version, not an error.
  EXPECT_EQ(serde::to_json(forge_versions_for(r, "1.5")),
            R"({"minecraft_version":"1.5","recommended":null,"latest":"","all_versions":[]})");
  const auto builds = optifine_versions_for(r, "1.20.1");
  ASSERT_EQ(builds.size(), 3u);
  EXPECT_EQ(builds[0].patch, "I6");
  EXPECT_EQ(builds[2].patch, "I4");
  // The match is on the whole version: 1.20 does not find the 1.20.1 builds.
  EXPECT_TRUE(optifine_versions_for(r, "1.20").empty());
}

TEST(VersionLookups, ModloaderSupportFromOneRepository) {
  ModloaderSupport support = modloader_support(repository());
  // Only the OptiFine list is sorted before comparing, so its order is left open, while the others
  // are checked in the order returned.
  std::sort(support.optifine.begin(), support.optifine.end());
  EXPECT_EQ(support.forge, (Texts{"1.20.1"}));
  EXPECT_EQ(support.fabric, (Texts{"1.21.1", "24w14a"}));
  EXPECT_EQ(support.optifine, (Texts{"1.17", "1.18", "1.19", "1.20.1"}));
  EXPECT_EQ(support.optifine_forge, (Texts{"1.20.1"}));
  // Follows the order of the game list: 24w14a has no prefix, 1.21.1 finds 21.1.77, 1.20.1 finds
  // nothing, and 1.21 finds 21.0.167.
  EXPECT_EQ(support.neoforge, (Texts{"1.21.1", "1.21"}));
  EXPECT_EQ(serde::to_json(modloader_support(VersionsRepository{})),
            R"({"forge":[],"fabric":[],"optifine":[],"optifine_forge":[],"neoforge":[]})");
}

TEST(VersionLookups, ReadersKeepTheRepositoryTheyTook) {
  VersionRepositorySlot slot;
  EXPECT_EQ(slot.current(), nullptr);
  slot.publish(repository());
  // Holding this result keeps the first repository alive and unchanged after the second publish,
  // so a reader never sees lists change halfway through its work.
  const auto old = slot.current();
  VersionsRepository fresh;
  fresh.minecraft_versions.latest.release = "2.0";
  slot.publish(std::move(fresh));
  EXPECT_EQ(old->minecraft_versions.latest.release, "1.21.1");
  EXPECT_EQ(old->forge_versions.size(), 3u);
  EXPECT_EQ(slot.current()->minecraft_versions.latest.release, "2.0");
}

}  // namespace
}  // namespace fernwick::game::versions
