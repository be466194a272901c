/*
 * Checks how a launcher's version id is split into game version, loader and OptiFine part, and how
 * loader names are read and written. A table holds the ids that must give a SpecificVersion, and
 * each check prints the id, so a failing row can be found. The "latest" ids and a blank one are
 * compared afterwards as whole values.
 */
#include "import/instance/loader_id.h"

#include <gtest/gtest.h>

namespace fernwick::import::instance {
namespace {

// An empty kind means that no loader may be found, and loader_version is then not compared. An
// empty string differs from an absent value: "OptiFine 1.20.1" expects "" because OptiFine is
// named without a version.
struct Case {
  std::string id;
  std::optional<std::string> game;
  std::optional<LoaderKind> kind;
  std::optional<std::string> loader_version;
  std::optional<std::string> optifine;
};

TEST(LoaderIdTest, ReadsTheVersionIdsOfOtherLaunchers) {
  using K = LoaderKind;
  // NeoForge ids hold no game version, so it is derived: 20.4.80 gives 1.20.4, 21.0.167 gives 1.21
  // without the zero, and 20.4 is too short to give one. Forge keeps all that follows its name,
  // even a repeated game version. An id that fits no form, such as "Forge 1.20.1 beta", becomes
  // the game version as a whole.
  const std::vector<Case> cases = {
      {"fabric-loader-0.15.11-1.20.1", "1.20.1", K::kFabric, "0.15.11", {}},
      {"Fabric-Loader-0.15.11-1.20.1", "1.20.1", K::kFabric, "0.15.11", {}},
      {"quilt-loader-0.26.0-1.20.1", "1.20.1", K::kQuilt, "0.26.0", {}},
      // The loader version ends at the first dash a digit follows.
      {"fabric-loader-0.15.0-1.20.2-pre1", "1.20.2-pre1", K::kFabric, "0.15.0", {}},
      {"quilt-loader-0.17.1-beta.6-1.19.2", "1.19.2", K::kQuilt, "0.17.1-beta.6", {}},
      {"fabric-loader-0.15.11", {}, K::kFabric, "0.15.11", {}},
      {"fabric-loader-0.15.11-", "", K::kFabric, "0.15.11", {}},
      {"neoforge-20.4.80-beta", "1.20.4", K::kNeoForge, "20.4.80-beta", {}},
      {"neoforge-21.0.167", "1.21", K::kNeoForge, "21.0.167", {}},
      {"neoforge-20.4", {}, K::kNeoForge, "20.4", {}},
      {"1.20.1-forge-47.1.0", "1.20.1", K::kForge, "47.1.0", {}},
      {"1.7.10-Forge10.13.4.1614-1.7.10", "1.7.10", K::kForge, "10.13.4.1614-1.7.10", {}},
      {"1.12.2-forge", "1.12.2", K::kForge, {}, {}},
      {"1.20.1-OptiFine_HD_U_I6", "1.20.1", {}, {}, "HD_U_I6"},
      {"OptiFine 1.20.1", "1.20.1", {}, {}, ""},
      {"Forge 1.20.1", "1.20.1", K::kForge, {}, {}},
      {"Forge 1.20.1 beta", "Forge 1.20.1 beta", {}, {}, {}},
      {"-forge-47", "-forge-47", {}, {}, {}},
      {"1.20.4", "1.20.4", {}, {}, {}},
      {"Latest-Release", "Latest-Release", {}, {}, {}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_loader_from_version_id(c.id);
    const auto* specific = std::get_if<SpecificVersion>(&parsed);
    ASSERT_NE(specific, nullptr) << c.id;
    EXPECT_EQ(specific->game_version, c.game) << c.id;
    EXPECT_EQ(specific->optifine, c.optifine) << c.id;
    if (c.kind) {
      ASSERT_TRUE(specific->loader) << c.id;
      EXPECT_EQ(specific->loader->kind, *c.kind) << c.id;
      EXPECT_EQ(specific->loader->version, c.loader_version) << c.id;
    } else {
      EXPECT_FALSE(specific->loader) << c.id;
    }
  }
  // Case matters here, as "Latest-Release" in the table is a specific version, but spaces around
  // the id do not.
  EXPECT_EQ(parse_loader_from_version_id("latest-release"), ParsedVersionId(LatestRelease{}));
  EXPECT_EQ(parse_loader_from_version_id(" latest-snapshot "), ParsedVersionId(LatestSnapshot{}));
  EXPECT_EQ(parse_loader_from_version_id("   "), ParsedVersionId(SpecificVersion{}));
}

TEST(LoaderIdTest, LoaderNamesReadInAnyCaseAndWriteCanonically) {
  EXPECT_EQ(loader_kind_from_name("NeoForge"), LoaderKind::kNeoForge);
  EXPECT_EQ(loader_kind_from_name("Quilt-Loader"), LoaderKind::kQuilt);
  // Unlike version ids, loader names are not trimmed.
  EXPECT_EQ(loader_kind_from_name(" forge"), std::nullopt);
  EXPECT_EQ(loader_kind_from_name("liteloader"), std::nullopt);
  for (const LoaderKind kind :
       {LoaderKind::kForge, LoaderKind::kNeoForge, LoaderKind::kFabric, LoaderKind::kQuilt}) {
    EXPECT_EQ(loader_kind_from_name(loader_kind_name(kind)), kind);
  }
}

}  // namespace
}  // namespace fernwick::import::instance
