// The legacy launcher: settings files, version chains, families, library mods.
#include "import/legacy/legacy_reader.h"

#include <fstream>

#include <gtest/gtest.h>

#include "import/instance/launcher_base_dirs.h"
#include "import/legacy/legacy_family.h"
#include "import/legacy/legacy_libraries.h"
#include "support/files.h"
#include "support/shared_fixtures.h"
#include "support/temp_home.h"

namespace fernwick::import::legacy {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Lays out a launcher whose game folder, root(), holds the profiles file and the versions. The
// settings file tl.properties belongs one level higher, in launcher(), and is not written here, so
// each test chooses how game folders are separated.
class LegacyReaderTest : public fernwick::test::TempHomeTest {
 protected:
  LegacyReaderTest() {
    write(root() / "tlauncher_profiles.json", "{}");
    fs::create_directories(root() / "versions");
  }
  fs::path launcher() const { return home() / ".tlauncher" / "legacy" / "Minecraft"; }
  fs::path root() const { return launcher() / "game"; }
  // The id names both the folder and the JSON file in it; read() passes only the folder.
  void version(const std::string& id, const std::string& json) {
    write(root() / "versions" / id / (id + ".json"), json);
  }
  std::optional<instance::ImportedInstance> read(const std::string& id) {
    return LegacyLauncherReader().read_instance(root(), root() / "versions" / id);
  }
};

TEST_F(LegacyReaderTest, FindsItsRootAndSeparatesGameFolders) {
  const LegacyLauncherReader reader;
  EXPECT_EQ(reader.candidate_roots(instance::launcher_base_dirs()).front(), root());
  EXPECT_TRUE(reader.looks_like_root(root()));
  EXPECT_EQ(reader.root_hint(launcher()), std::nullopt);  // no settings file yet
  write(launcher() / "tl.properties", "minecraft.gamedir.separate=version\n");
  // The launcher's folder leads to its game folder only once tl.properties is there; without it
  // the same call gave nothing.
  EXPECT_EQ(reader.root_hint(launcher()), root());
  version("1.12.2", R"({"type":"release"})");
  auto read_version = read("1.12.2");
  ASSERT_TRUE(read_version);
  EXPECT_EQ(read_version->game_dir, root() / "home" / "1.12.2");
  EXPECT_EQ(read_version->listed.warning, std::nullopt);
  // A value that names no kind of separation leaves the game folder shared, hence the warning.
  // "Family" below is recognised in spite of its capital and shortens 1.12.2 to 1.12.
  write(launcher() / "tl.properties", "minecraft.gamedir.separate=TRUE\n");
  EXPECT_EQ(read("1.12.2")->listed.warning, "shared_game_dir");
  write(launcher() / "tl.properties", "minecraft.gamedir.separate=Family\n");
  EXPECT_EQ(read("1.12.2")->game_dir, root() / "home" / "1.12");
}

TEST_F(LegacyReaderTest, ChainsLoadersOptiFineAndFamilies) {
  version("1.12.2", R"({"type":"release"})");
  // Loader and OptiFine are read from the libraries. "1.12.2-14.23.5.2854" loses its game version
  // and gives 14.23.5.2854, and "1.12.2_HD_U_G5" gives HD_U_G5 for the notes. The second forge
  // entry has an empty rules list, which means that it does not apply, and its 9.9 is not taken.
  version("1.12.2-forge", R"({"inheritsFrom":"1.12.2","type":"release","libraries":[
      {"name":"net.minecraftforge:forge:1.12.2-14.23.5.2854"},
      {"name":"optifine:OptiFine:1.12.2_HD_U_G5"},
      {"name":"net.minecraftforge:forge:9.9","rules":[]},
      {"name":"x:natives:1","natives":{"linux":"l"}}]})");
  write(launcher() / "tl.properties", "minecraft.gamedir.separate=family\n");
  const auto forge = read("1.12.2-forge");
  ASSERT_TRUE(forge);
  EXPECT_EQ(forge->listed.minecraft_version, "1.12.2");
  EXPECT_EQ(forge->listed.modloader, (instance::ImportedLoader{"forge", "14.23.5.2854"}));
  EXPECT_EQ(forge->listed.notes, "OptiFine HD_U_G5");
  // The JSON names no family, so 1.12 is derived from the game version and the loader is put in
  // front.
  EXPECT_EQ(forge->game_dir, root() / "home" / "Forge-1.12");

  // A and B inherit from each other. The walk up the chain must end by itself, and it leaves B,
  // the last id reached, as the game version.
  version("A", R"({"inheritsFrom":"B","type":"release"})");
  version("B", R"({"inheritsFrom":"A","type":"release"})");
  EXPECT_EQ(read("A")->listed.minecraft_version, "B");

  // No file is written for the parent 1.7.10: its id alone is enough for the game version and for
  // the family 1.7.
  version("1.7.10-Forge10.13.4.1614-1.7.10", R"({"inheritsFrom":"1.7.10","type":"release"})");
  const auto old = read("1.7.10-Forge10.13.4.1614-1.7.10");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->listed.minecraft_version, "1.7.10");
  EXPECT_EQ(old->game_dir, root() / "home" / "Forge-1.7");

  // The parent is an alias and not a version, so no game version can be named and nothing is
  // returned.
  version("latest", R"({"inheritsFrom":"latest-release"})");
  EXPECT_FALSE(read("latest"));
}

TEST_F(LegacyReaderTest, AFamilyThatWouldLeaveHomeIsNotUsed) {
  write(launcher() / "tl.properties", "minecraft.gamedir.separate=family\n");
  // Joined to the home folder below root(), this family would climb out of it. The version is
  // still read, but with the shared game folder and its warning.
  version("1.20.1", R"({"type":"release","family":"../../../outside"})");
  const auto read_version = read("1.20.1");
  ASSERT_TRUE(read_version);
  EXPECT_EQ(read_version->game_dir, root());
  EXPECT_EQ(read_version->listed.warning, "shared_game_dir");
}

TEST_F(LegacyReaderTest, ModsFromTheLibraryTree) {
  version("1.12.2", R"({"type":"release"})");
  // "type":"mod" and "mod":true both mark a mod. com.c has no jar on disk and is left out of the
  // files, and the forge_transformer entry brings only the warning.
  version("pack", R"({"inheritsFrom":"1.12.2","type":"release","libraries":[
      {"name":"com.a:m:1","type":"mod"},{"name":"com.b:m:1","mod":true},
      {"name":"com.c:gone:1","type":"mod"},{"name":"com.d:t:1","type":"forge_transformer"}]})");
  // The path follows from the coordinate: com.a:m:1 is com/a/m/1/m-1.jar. com.b gives the same
  // file name in another folder.
  write(root() / "libraries/com/a/m/1/m-1.jar");
  write(root() / "libraries/com/b/m/1/m-1.jar");
  write(launcher() / "tl.properties", "minecraft.gamedir.separate=version\n");
  const auto read_version = read("pack");
  ASSERT_TRUE(read_version);
  EXPECT_EQ(read_version->extra_mod_files.size(), 2u);
  EXPECT_EQ(read_version->listed.mod_count, 1u);  // two files of one name
  EXPECT_EQ(read_version->listed.warning, "unsupported_transformers");
}

TEST_F(LegacyReaderTest, TheRealVersionFileReads) {
  FW_REQUIRE_SHARED_FIXTURE(file,
                            "launchers/legacy-launcher/version_OptiFine_1.16.5.tlauncher.json");
  fs::create_directories(root() / "versions" / "OptiFine 1.16.5");
  // The copy takes the name of its version folder, as version() would write it, so that read()
  // finds it under this id.
  fs::copy_file(file, root() / "versions" / "OptiFine 1.16.5" / "OptiFine 1.16.5.json");
  const auto read_version = read("OptiFine 1.16.5");
  ASSERT_TRUE(read_version);
  EXPECT_EQ(read_version->listed.minecraft_version, "1.16.5");
}

TEST(LegacyHelpersTest, CoordinatesFamiliesRulesAndVersions) {
  // "@zip" is cut off, and everything after the third colon is the classifier, further colons
  // included. An empty classifier differs from none, while an empty artifact makes the coordinate
  // unreadable.
  EXPECT_EQ(parse_library_coordinate("a:b:c@zip"), (LibraryCoordinate{"a", "b", "c", {}}));
  EXPECT_EQ(parse_library_coordinate("a:b:c:d:e")->classifier, "d:e");
  EXPECT_EQ(parse_library_coordinate("a:b:c:")->classifier, "");
  EXPECT_EQ(parse_library_coordinate("a::c"), std::nullopt);
  EXPECT_EQ(library_jar_path({"com.example", "lib", "1.0", {}}),
            fs::path("com/example/lib/1.0/lib-1.0.jar"));
  // Dots in the group become folders, so "com..example" would leave an empty folder name; that and
  // ".." give no path.
  EXPECT_EQ(library_jar_path({"com..example", "lib", "1.0", {}}), std::nullopt);
  EXPECT_EQ(library_jar_path({"a", "..", "1.0", {}}), std::nullopt);
  EXPECT_EQ(family_prefix("1.12.2"), "1.12");
  EXPECT_EQ(family_prefix("b1.7.3"), "b1.7");
  EXPECT_EQ(family_prefix("abc-1.2"), std::nullopt);
  EXPECT_EQ(family_prefix("26.1.1"), std::nullopt);
  EXPECT_EQ(family_with_loader("1.12.2-forge", std::string("1.12")), "Forge-1.12");
  // Without a family the result is "unknown"; above, the loader is recognised from the version id.
  EXPECT_EQ(family_with_loader("x", std::nullopt), "unknown");
  // Only plain releases pass: a suffix or a fourth number gives false even on a higher version,
  // and 1.7 counts as lower than 1.7.10.
  for (const auto& [version, expected] :
       std::vector<std::pair<std::string, bool>>{{"1.7.10", true},
                                                 {"1.7.10-pre1", false},
                                                 {"1.8", true},
                                                 {"1.7", false},
                                                 {"1.12.2.1", false}})
    EXPECT_EQ(at_least_1_7_10(version), expected) << version;
  const auto library = [](std::optional<std::vector<LegacyRule>> rules) {
    return LegacyLibrary{.name = "a:b:c", .rules = std::move(rules)};
  };
  EXPECT_TRUE(library_applies_on_windows(library(std::nullopt)));
  // An empty rules list is not the same as none: with no list the library applies, with an empty
  // one nothing allows it.
  EXPECT_FALSE(library_applies_on_windows(library(std::vector<LegacyRule>{})));
  // The disallow rule names another system and has no effect here, so the allow before it holds.
  // In the next check " Windows " matches despite its spaces and capital, and overrides the allow.
  EXPECT_TRUE(library_applies_on_windows(
      library(std::vector<LegacyRule>{{"allow", {}}, {"disallow", LegacyOsRule{"osx"}}})));
  EXPECT_FALSE(library_applies_on_windows(
      library(std::vector<LegacyRule>{{"allow", {}}, {"disallow", LegacyOsRule{" Windows "}}})));
}

}  // namespace
}  // namespace fernwick::import::legacy
