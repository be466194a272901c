/*
 * Checks lay_version_overlays, which edits an already merged manifest in place. The fixture fills
 * a temporary launch folder with one OptiFine version file and two component files, one of them
 * unreadable, and keeps a small base manifest that each test copies. What is checked is the
 * resulting main class, the order of the libraries, and which missing files are tolerated.
 */
#include "game/launch/version_overlays.h"

#include <gtest/gtest.h>

#include "game/versions/version_file_reader.h"
#include "support/files.h"

namespace fernwick::game::launch {
namespace {

namespace fs = std::filesystem;
using test::write_file;

// Game version, type and patch together select the version file: 1.20.1, HD_U and I6 lead to
// 1.20.1-optifine-HD_U_I6, the folder the fixture writes.
versions::OptifineVersion optifine_choice() {
  return {.mcversion = "1.20.1", .type = "HD_U", .patch = "I6", .filename = "", .forge = {}};
}

// Keeps the manifest's order, so comparing the result also checks where each overlay's libraries
// were put.
std::vector<std::string> library_names(const versions::MinecraftVersionManifest& manifest) {
  std::vector<std::string> names;
  for (const auto& library : manifest.libraries) names.push_back(library.name);
  return names;
}

// GoogleTest builds a new fixture for each test, so the folder and the base manifest start fresh
// every time.
class VersionOverlaysTest : public ::testing::Test {
 protected:
  VersionOverlaysTest() {
    // The file names 1.20.1 as its parent, but the folder holds no such file: laying the overlay
    // must work without loading the parent again.
    write_file(launch_ / "versions/1.20.1-optifine-HD_U_I6/1.20.1-optifine-HD_U_I6.json",
               R"({"id":"1.20.1-optifine-HD_U_I6","inheritsFrom":"1.20.1",)"
               R"("mainClass":"net.minecraft.launchwrapper.Launch",)"
               R"("libraries":[{"name":"optifine:OptiFine:1.20.1_HD_U_I6"}]})");
    write_file(launch_ / "components/org.lwjgl3/component.json",
               R"({"id":"org.lwjgl3","libraries":[{"name":"org.lwjgl:lwjgl:3.3.3"}]})");
    // This component has a file that is not JSON, whereas "missing" in the table has no file at
    // all; both ways of failing are covered.
    write_file(launch_ / "components/broken/component.json", "{ not json");
    game_.main_class = "net.minecraft.client.main.Main";
    game_.libraries.push_back({});
    game_.libraries.back().name = "com.mojang:brigadier:1.0.18";
  }

  test::TempFolder launch_;
  versions::MinecraftVersionManifest game_;
};

// OptiFine's file comes first, then the components in the installation's order; a component
// without a file and one that cannot be read are passed over.
TEST_F(VersionOverlaysTest, OptifineThenComponentsAreLaidOverTheChain) {
  struct Case {
    std::string name;
    bool optifine;
    std::vector<std::string> components;
    std::string main_class;
    std::vector<std::string> libraries;
  };
  // Overlay libraries go after the game's own. OptiFine's main class replaces the game's, and the
  // lwjgl component, which names none, leaves it in place.
  const std::vector<Case> cases = {
      {"nothing", false, {}, "net.minecraft.client.main.Main", {"com.mojang:brigadier:1.0.18"}},
      {"OptiFine and components",
       true,
       {"missing", "broken", "org.lwjgl3"},
       "net.minecraft.launchwrapper.Launch",
       {"com.mojang:brigadier:1.0.18", "optifine:OptiFine:1.20.1_HD_U_I6",
        "org.lwjgl:lwjgl:3.3.3"}},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // The overlays change the manifest they are given, so each case works on its own copy.
    auto manifest = game_;
    VersionOverlays overlays{
        .game_version = "1.20.1", .optifine = {}, .component_uids = one.components};
    if (one.optifine) overlays.optifine = optifine_choice();
    ASSERT_TRUE(lay_version_overlays(manifest, launch_.path(), overlays).has_value());
    EXPECT_EQ(manifest.main_class, one.main_class);
    EXPECT_EQ(library_names(manifest), one.libraries);
  }
}

TEST_F(VersionOverlaysTest, AMissingOptifineVersionFileEndsTheLaunch) {
  auto manifest = game_;
  auto choice = optifine_choice();
  // Only I6 was written to the folder, so I7 points at a file that does not exist. Unlike a
  // missing component, which is skipped, this must come back as an error.
  choice.patch = "I7";
  const auto laid =
      lay_version_overlays(manifest, launch_.path(),
                           {.game_version = "1.20.1", .optifine = choice, .component_uids = {}});
  ASSERT_FALSE(laid.has_value());
  EXPECT_EQ(laid.error().kind(), GameErrorKind::kManifestError);
}

}  // namespace
}  // namespace fernwick::game::launch
