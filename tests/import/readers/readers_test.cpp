// The instance readers of the folder-based launchers, on the real files of the shared fixtures
// where there are some and on small files of our own.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import/readers/folder_readers.h"
#include "import/readers/mmc_components.h"
#include "import/readers/mmc_pack.h"
#include "import/readers/mmc_reader.h"
#include "serde/json.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/read_error.h"
#include "support/shared_fixtures.h"

namespace fernwick::import::readers {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, because an ofstream does not open a file in a folder
// that does not exist. Opening truncates, so a second call on the same path replaces the whole
// text, and several tests use this to swap a pack between two reads. The stream is a temporary, so
// it is flushed and closed before the next statement reads the file.
void write(const fs::path& path, const std::string& text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class ReadersTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so each has its own launcher root, with
  // the instance folders and icons laid out below it.
  fernwick::test::TempFolder root_;
};

TEST_F(ReadersTest, PrismInstanceWithForgeFromTheRealFiles) {
  FW_REQUIRE_SHARED_FIXTURE(cfg, "launchers/prism-forge/instance.cfg");
  FW_REQUIRE_SHARED_FIXTURE(pack, "launchers/prism-forge/mmc-pack.json");
  const fs::path folder = root_ / "instances" / "Stuffy";
  // The minecraft folder has to exist for the reader to report a game folder, which the last check
  // of this test compares. The MultiMC test below makes none and gets nullopt.
  fs::create_directories(folder / "minecraft" / "mods");
  fs::copy_file(cfg, folder / "instance.cfg");
  fs::copy_file(pack, folder / "mmc-pack.json");
  write(folder / "minecraft" / "mods" / "a.jar");
  // The picture lies in the launcher root's icons folder and not in the instance, which is why
  // read_instance takes the root as well as the instance folder.
  write(root_ / "icons" / "curseforge_valhelsia-6.png", "png");
  const MmcReader reader(kPrismRoots);
  ASSERT_TRUE(reader.is_instance_dir(folder));
  const auto read = reader.read_instance(root_.path(), folder);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.id, "Stuffy");
  EXPECT_EQ(read->listed.name, "StuffyCraft-SuperEX-1.20.1");
  EXPECT_EQ(read->listed.minecraft_version, "1.20.1");
  // Prism's import of the pack wrote the Forge component with its version alone.
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"forge", "47.2.32"}));
  // The icon comes back as its bytes in base64, not as a path. The three bytes p, n, g are 24
  // bits, which make the four characters cG5n with no padding.
  EXPECT_EQ(read->listed.icon_path, "data:image/png;base64,cG5n");
  EXPECT_EQ(read->listed.mod_count, 1u);
  EXPECT_EQ(read->game_dir, folder / "minecraft");
}

TEST_F(ReadersTest, MultiMcInstanceWithFabricFromTheRealFiles) {
  FW_REQUIRE_SHARED_FIXTURE(cfg, "launchers/multimc-fabric/instance.cfg");
  FW_REQUIRE_SHARED_FIXTURE(pack, "launchers/multimc-fabric/mmc-pack.json");
  const fs::path folder = root_ / "instances" / "ATM";
  fs::create_directories(folder);
  fs::copy_file(cfg, folder / "instance.cfg");
  fs::copy_file(pack, folder / "mmc-pack.json");
  const auto read = MmcReader(kMultiMcRoots).read_instance(root_.path(), folder);
  ASSERT_TRUE(read);
  const auto& listed = read->listed;
  EXPECT_EQ(listed.name, "ATM Fabric v1.0");
  EXPECT_EQ(listed.minecraft_version, "1.15.1");
  EXPECT_EQ(listed.modloader, (instance::ImportedLoader{"fabric", "0.7.3+build.176"}));
  // Minecraft and the mod loader have fields of their own, so only the remaining components are
  // listed here, each with its version.
  EXPECT_EQ(listed.extra_components,
            (std::vector<instance::ImportedLoader>{{"net.fabricmc.intermediary", "1.15.1"},
                                                   {"org.lwjgl3", "3.2.2"}}));
  EXPECT_EQ(listed.java_args, "-Dmixin.debug=true");
  EXPECT_EQ(listed.java_path, std::nullopt);   // OverrideJavaLocation=false
  EXPECT_EQ(listed.max_memory, std::nullopt);  // OverrideMemory=false
  EXPECT_EQ(listed.total_played_time, 3750u);
  EXPECT_EQ(listed.last_launch_time, 1577649128586u);
  EXPECT_EQ(listed.notes, "");
  // Only the two files were copied, so there is no game folder. That leaves game_dir empty and
  // does not make the instance unreadable.
  EXPECT_EQ(read->game_dir, std::nullopt);
}

// The notes a player typed in Prism (written through QSettings) and in MultiMC (its own
// escapes) come over with their line breaks, quotes and backslashes as typed.
TEST_F(ReadersTest, MmcNotesComeOverAsThePlayerTypedThem) {
  const std::string pack = R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"}]})";
  // Each doubled backslash in these literals is a single one in the file, so the file holds a
  // backslash and an n where the player had a line break. The first writer quotes the name because
  // of its comma and escapes the quotes in the notes, while the second leaves quotes bare. In the
  // second, # starts a comment, so "MultiMC #1" reads as "MultiMC".
  const std::pair<std::string, std::string> writers[] = {
      {"[General]\nConfigVersion=1.2\nname=\"Prism, 1.20\"\n"
       "notes=Line one\\nLine two \\\"quoted\\\" C:\\\\mods\n",
       "Prism, 1.20"},
      {"InstanceType=OneSix\nname=MultiMC #1\nnotes=Line one\\nLine two \"quoted\" C:\\\\mods\n",
       "MultiMC"},
  };
  // Both texts go through a reader with the same Prism roots, so telling the two ways of writing
  // apart cannot depend on the roots given. The folder is reused, and each round replaces both
  // files.
  for (const auto& [cfg, name] : writers) {
    const fs::path folder = root_ / "instances" / "notes";
    write(folder / "instance.cfg", cfg);
    write(folder / "mmc-pack.json", pack);
    const auto read = MmcReader(kPrismRoots).read_instance(root_.path(), folder);
    ASSERT_TRUE(read) << cfg;
    EXPECT_EQ(read->listed.name, name);
    EXPECT_EQ(read->listed.notes, "Line one\nLine two \"quoted\" C:\\mods") << cfg;
  }
}

// Covers values that are present but odd: a switch in the wrong case, negative numbers, a second
// loader, and a uid that would climb out of a folder. None of them makes the instance unreadable;
// only the missing Minecraft version at the end does.
TEST_F(ReadersTest, MmcSwitchesNumbersAndHostileUids) {
  const fs::path folder = root_ / "instances" / "x";
  // With OverrideMemory=true the number is taken as it stands, so -512 stays -512, while a
  // negative play time becomes 0. "True" with a capital does not count as true, so JavaPath is
  // ignored. No name is given, so the folder's name "x" is used.
  write(folder / "instance.cfg",
        "OverrideMemory=true\nMaxMemAlloc=-512\ntotalTimePlayed=-5\nOverrideJavaLocation=True\n"
        "JavaPath=/j\n");
  // The first loader wins even without a version: Forge is kept with an empty one, and the Fabric
  // loader after it is neither the loader nor an extra component. com.azul.java is left out as
  // well. The uid "../../x" is dropped with a warning, since a uid becomes a folder name when
  // component manifests are written.
  write(folder / "mmc-pack.json",
        R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"},
            {"uid":"net.minecraftforge"},{"uid":"net.fabricmc.fabric-loader","cachedVersion":"1"},
            {"uid":"../../x","cachedVersion":"1"},{"uid":"com.azul.java"},
            {"uid":"me.marshgloam.lwjgl3ify","cachedVersion":"2"}]})");
  // The capture has to exist before the read, or the warning about the dropped uid would be logged
  // without being recorded.
  fernwick::test::LogCapture logs;
  const auto read = MmcReader(kPrismRoots).read_instance(root_.path(), folder);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.name, "x");
  EXPECT_EQ(read->listed.max_memory, -512);
  EXPECT_EQ(read->listed.total_played_time, 0u);
  EXPECT_EQ(read->listed.java_path, std::nullopt);
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"forge", ""}));
  EXPECT_EQ(read->listed.extra_components,
            (std::vector<instance::ImportedLoader>{{"me.marshgloam.lwjgl3ify", "2"}}));
  // The installation record takes over just the one extra component, and gives it a meta_url that
  // the pack did not contain.
  const auto record = MmcReader(kPrismRoots).to_installation(*read);
  ASSERT_EQ(record.components.size(), 1u);
  EXPECT_TRUE(record.components[0].meta_url);
  bool warned = false;
  for (const auto& r : logs.records())
    warned = warned || r.text.find("../../x") != std::string::npos;
  EXPECT_TRUE(warned);

  // Without a Minecraft version there is no instance to list, so the answer is empty, not an
  // instance with a blank version.
  write(folder / "mmc-pack.json", R"({"components":[{"uid":"net.minecraft"}]})");
  EXPECT_FALSE(MmcReader(kPrismRoots).read_instance(root_.path(), folder));
}

// A component's version is its cachedVersion when that is text, else its version when that is
// text; a version of any other type gives nothing and leaves the pack readable. A cachedVersion
// of another type still makes the pack unreadable.
TEST_F(ReadersTest, MmcComponentsRunAtTheirCachedVersionElseTheirVersion) {
  const fs::path folder = root_ / "instances" / "keys";
  write(folder / "instance.cfg", "[General]\nConfigVersion=1.2\nname=keys\n");
  // The numeric version of net.minecraft does no harm, because its cachedVersion is used. The
  // object given as org.lwjgl3's version leaves that version empty, and a null cachedVersion
  // counts as absent, so "3" is used. A component may also be an array, read by position: first
  // the uid, then the version.
  write(folder / "mmc-pack.json",
        R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1","version":1.2},
            {"uid":"net.minecraftforge","version":"47.2.32"},
            {"uid":"org.lwjgl3","version":{"pinned":true}},
            {"uid":"me.marshgloam.lwjgl3ify","cachedVersion":"2","version":"1"},
            {"uid":"com.example.asked","cachedVersion":null,"version":"3"},
            ["com.example.array","4"]]})");
  const auto read = MmcReader(kPrismRoots).read_instance(root_.path(), folder);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.minecraft_version, "1.20.1");
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"forge", "47.2.32"}));
  EXPECT_EQ(read->listed.extra_components,
            (std::vector<instance::ImportedLoader>{{"org.lwjgl3", ""},
                                                   {"me.marshgloam.lwjgl3ify", "2"},
                                                   {"com.example.asked", "3"},
                                                   {"com.example.array", "4"}}));

  write(folder / "mmc-pack.json", R"({"components":[{"uid":"net.minecraft","version":"1.20.1"}]})");
  const auto asked = MmcReader(kPrismRoots).read_instance(root_.path(), folder);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->listed.minecraft_version, "1.20.1");
  // Both packs are refused, for different reasons. In the first the numeric version gives nothing,
  // so Minecraft has no version. In the second the numeric cachedVersion spoils the whole pack,
  // although its version is good text.
  for (const char* unreadable :
       {R"({"components":[{"uid":"net.minecraft","version":1}]})",
        R"({"components":[{"uid":"net.minecraft","cachedVersion":1,"version":"1.20.1"}]})"}) {
    write(folder / "mmc-pack.json", unreadable);
    EXPECT_FALSE(MmcReader(kPrismRoots).read_instance(root_.path(), folder)) << unreadable;
  }
}

// Manifests are built from the instance's patch files, and coordinates, download addresses and
// uids all feed into paths. The test gives good and climbing values side by side, then checks both
// what was written and that nothing else was.
TEST_F(ReadersTest, ComponentManifestsStayInsideTheirFolders) {
  const fs::path instance = root_ / "instance";
  write(instance / "libraries" / "lib-1.0.jar", "jar");
  // Where the hostile coordinate's jar name leads from the instance's libraries folder.
  write(root_ / "x-1.jar", "hostile");
  // A library with the local hint is looked up by jar name in the instance's libraries folder:
  // com.example:lib:1.0 gives lib-1.0.jar. For a:../../x:1 the jar name is ../../x-1.jar, which
  // leads from instance/libraries to x-1.jar in the root. The number among the JVM arguments is
  // dropped because it is not text.
  write(instance / "patches" / "com.example.mod.json", R"({
    "uid": "com.example.mod", "mainClass": "M", "+jvmArgs": ["-Da", 3],
    "libraries": [
      {"name": "com.example:lib:1.0", "MMC-hint": "local"},
      {"name": "a:../../x:1", "MMC-hint": "local"},
      {"name": "n:y:1", "downloads": {"artifact": {"url": "https://h/net/x/y/1.0/y-1.0.jar"}}},
      {"name": "n:z:1", "downloads": {"artifact": {"url": "https://h/../../z.jar"}}},
      {"name": "n:w:1", "downloads": {"artifact": {"url": "ftp://h/w.jar"}}}
    ]})");
  installations::registry::Installation installation;
  // The second component has no patch file. It is passed over without an error and without an
  // empty folder.
  installation.components = {{"com.example.mod", "1", {}}, {"missing.patch", {}, {}}};
  const fs::path game = root_ / "game";
  const fs::path launch = root_ / "launch";
  // The two folders have different uses: manifests go below game, and the jars of local libraries
  // are copied below launch.
  write_component_manifests(installation, instance, {game, launch});
  EXPECT_EQ(fernwick::test::read_file(launch / "libraries/com/example/lib/1.0/lib-1.0.jar"), "jar");
  const auto manifest = nlohmann::json::parse(
      fernwick::test::read_file(game / "components/com.example.mod/component.json"));
  EXPECT_EQ(manifest["id"], "com.example.mod");
  EXPECT_EQ(manifest["arguments"]["jvm"], nlohmann::json::array({"-Da"}));
  // Five libraries go in and three come out. The climbing local one is left out entirely, while
  // the last one kept has an artifact without a path.
  ASSERT_EQ(manifest["libraries"].size(), 3u);
  EXPECT_EQ(manifest["libraries"][0]["downloads"]["artifact"]["path"],
            "com/example/lib/1.0/lib-1.0.jar");
  // The path comes from the download address and not from the coordinate: n:y:1 alone would give
  // n/y/1/y-1.jar.
  EXPECT_EQ(manifest["libraries"][1]["downloads"]["artifact"]["path"], "net/x/y/1.0/y-1.0.jar");
  EXPECT_FALSE(manifest["libraries"][2]["downloads"]["artifact"].contains("path"));
  EXPECT_FALSE(fs::exists(game / "components" / "missing.patch"));
  EXPECT_FALSE(fs::exists(launch / "x-1.jar"));
  std::size_t files = 0;
  // Counting the files of the whole tree also catches a stray write at a place that no check above
  // names.
  for (const auto& entry : fs::recursive_directory_iterator(root_.path()))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 5u);  // the two jars, the patch, the hostile jar's bait and the manifest
}

TEST_F(ReadersTest, CurseForgeInstanceWithNeoForgeFromTheRealFile) {
  FW_REQUIRE_SHARED_FIXTURE(file, "launchers/curseforge-app/minecraftinstance.json");
  const fs::path folder = root_ / "Instances" / "Nothing";
  fs::create_directories(folder);
  fs::copy_file(file, folder / "minecraftinstance.json");
  const auto read = CurseForgeReader().read_instance(root_.path(), folder);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.minecraft_version, "1.20.1");
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"neoforge", "1.20.1-47.1.96"}));
  // The instance folder is itself the game folder here, with no minecraft folder below it as in
  // the Prism test.
  EXPECT_EQ(read->game_dir, folder);
}

TEST_F(ReadersTest, CurseForgeFilesOfOurOwn) {
  const fs::path folder = root_ / "Instances" / "cf";
  // Rewrites the same instance's file before each read, so a result can come only from the JSON
  // just given.
  const auto read_with = [&](const std::string& json) {
    write(folder / "minecraftinstance.json", json);
    return CurseForgeReader().read_instance(root_.path(), folder);
  };
  write(folder / "pic.png", "p");
  // Empty text counts as missing: the name falls back to the folder's name, and the game version
  // to the loader's minecraftVersion. The loader name is split at its first hyphen only, so
  // fabric-loader-0.15 gives fabric and loader-0.15.
  auto read = read_with(
      R"({"name":"","gameVersion":"","baseModLoader":{"name":"fabric-loader-0.15","minecraftVersion":"1.19.2"},"profileImagePath":"pic.png"})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.name, "cf");
  EXPECT_EQ(read->listed.minecraft_version, "1.19.2");
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"fabric", "loader-0.15"}));
  EXPECT_TRUE(read->listed.icon_path);  // a relative picture path is the instance's own file
  EXPECT_FALSE(read_with(R"({"gameVersion":null})"));
  // A good game version is not enough: a forgeVersion that is a number makes the whole file
  // unreadable.
  EXPECT_FALSE(read_with(R"({"gameVersion":"1.20.1","baseModLoader":{"forgeVersion":1}})"));
  // The loader's name is put in lower case, so FORGE-1 gives the same loader as forge-1 would.
  read = read_with(R"({"gameVersion":"1.20.1","baseModLoader":{"name":"FORGE-1"}})");
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"forge", "1"}));
}

TEST_F(ReadersTest, ModrinthAtLauncherAndGdLauncherFilesOfOurOwn) {
  const fs::path profile = root_ / "profiles" / "p";
  // A loader version that is not text becomes empty and the loader is kept. The number among the
  // Java arguments is skipped and the rest are joined by spaces. An icon path that leads nowhere
  // does not fail the read.
  write(
      profile / "profile.json",
      R"({"metadata":{"name":"Mine","gameVersion":"1.20.4","loader":"NeoForge","loader_version":{}},
            "java":{"extra_arguments":["-Xmx2G",1,"-Da"]},"icon_path":"/nonexistent/icon.png"})");
  auto read = ModrinthReader().read_instance(root_.path(), profile);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.name, "Mine");
  EXPECT_EQ(read->listed.minecraft_version, "1.20.4");
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"neoforge", ""}));
  EXPECT_EQ(read->listed.java_args, "-Xmx2G -Da");
  // A game_version of the wrong type at the top fails the read, even though the one under metadata
  // is good.
  write(profile / "profile.json", R"({"game_version":0,"metadata":{"game_version":"1.20.4"}})");
  EXPECT_FALSE(ModrinthReader().read_instance(root_.path(), profile));

  const fs::path at = root_ / "instances" / "at";
  // An empty name falls back to the pack's title. The Minecraft version is the top-level id, and
  // the loader type is put in lower case.
  write(
      at / "instance.json",
      R"({"id":"1.12.2","launcher":{"name":"","pack":"Pack Title","loaderVersion":{"type":"Forge","version":"14.23"}}})");
  read = AtLauncherReader().read_instance(root_.path(), at);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.name, "Pack Title");
  EXPECT_EQ(read->listed.minecraft_version, "1.12.2");
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"forge", "14.23"}));
  // instance.json is still there, but an mmc-pack.json beside it is enough for the folder not to
  // count as an ATLauncher instance.
  write(at / "mmc-pack.json", "{}");
  EXPECT_FALSE(AtLauncherReader().is_instance_dir(at));

  const fs::path gd = root_ / "instances" / "gd";
  // Play time is stored in milliseconds and listed in seconds, so 61000 gives 61. A lastPlayed of
  // 12.5 is not a whole number and gives 0, without failing the read.
  write(
      gd / "config.json",
      R"({"loader":{"mcVersion":"1.19.2","loaderType":"fabric","loaderVersion":"0.14"},"timePlayed":61000,"lastPlayed":12.5})");
  read = GdLauncherReader().read_instance(root_.path(), gd);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->listed.total_played_time, 61u);
  EXPECT_EQ(read->listed.last_launch_time, 0u);
  EXPECT_EQ(read->listed.modloader, (instance::ImportedLoader{"fabric", "0.14"}));
  // A gdlauncher_carbon folder in one of the given places is enough to report the launcher as
  // unsupported; it needs no content.
  fs::create_directories(root_ / "base" / "gdlauncher_carbon");
  EXPECT_TRUE(GdLauncherReader().is_unsupported({root_ / "base"}));
}

}  // namespace
}  // namespace fernwick::import::readers
