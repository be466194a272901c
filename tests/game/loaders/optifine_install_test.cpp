/*
 * Follows install_optifine along its two routes: beside a mod loader the jar is put into the mods
 * folder, and on its own OptiFine gets a version file and a launch wrapper library. OptifineRig
 * supplies a temporary game folder, fetchers that write a small fake jar, and an in-memory archive
 * for the jar's contents. The tests then look at the files left in the game folder, the download
 * count and the log.
 */
#include "game/loaders/optifine_install.h"

#include <map>

#include <gtest/gtest.h>

#include "game/versions/version_file_reader.h"
#include "memory_archive.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;

// The parts of this choice turn up in the paths below: the mods folder joins type and patch with a
// hyphen (HD_U-I6), the library and version folders with an underscore (HD_U_I6).
const versions::OptifineVersion kChoice{.mcversion = "1.20.1",
                                        .type = "HD_U",
                                        .patch = "I6",
                                        .filename = "OptiFine_1.20.1_HD_U_I6.jar",
                                        .forge = "47.2.0"};

// The fetchers and the archive refer to this object's fields, so the rig has to outlive them.
// Entries changed before jar() is called, or after it, are what the install reads.
struct OptifineRig {
  test::TempFolder game_dir;
  // The text entry names the wrapper's version and so the jar entry beside it: "2.3" with its line
  // break leads to launchwrapper-of-2.3.jar.
  test_support::Entries jar_entries{{"launchwrapper-of.txt", "2.3\n"},
                                    {"launchwrapper-of-2.3.jar", "wrapper"}};
  int downloads = 0;

  OptifineFetchers fetchers() {
    return OptifineFetchers{
        .direct =
            [this](const fs::path& target) {
              // Counting here shows whether an install went to the network. The written text
              // starts with PK, so is_valid_jar accepts it and the download page is not needed.
              ++downloads;
              test::write_file(target, "PK jar");
            },
        .download_page = [](const fs::path&) -> std::expected<void, std::string> { return {}; },
        .is_valid_jar =
            [](const fs::path& path) {
              std::error_code error;
              return fs::is_regular_file(path, error) && test::read_file(path).starts_with("PK");
            }};
  }

  InstallerArchive jar() const { return test_support::memory_archive(jar_entries); }

  OptifineInstallRequest request(bool with_mod_loader) const {
    return OptifineInstallRequest{.choice = kChoice,
                                  .with_mod_loader = with_mod_loader,
                                  .game_version = "1.20.1",
                                  .game_dir = game_dir.path()};
  }
};

TEST(OptifineInstall, WithForgeTheJarGoesToTheModsFolder) {
  OptifineRig rig;
  ASSERT_TRUE(install_optifine(rig.request(true), rig.fetchers(), rig.jar()));
  EXPECT_EQ(test::read_file(rig.game_dir / "mods/Optifine-1.20.1-HD_U-I6.jar"), "PK jar");
  // This compares only the computed library path; it does not check that a file is there.
  EXPECT_EQ(
      optifine_library_jar(rig.game_dir.path(), kChoice),
      rig.game_dir / "libraries/optifine/OptiFine/1.20.1_HD_U_I6/OptiFine-1.20.1_HD_U_I6.jar");
  // With a mod loader, that loader's version is the one launched, so OptiFine must not add a
  // version of its own.
  EXPECT_FALSE(fs::exists(rig.game_dir / "versions"));
}

TEST(OptifineInstall, WithoutALoaderItGetsAVersionFileAndIsNotInstalledTwice) {
  OptifineRig rig;
  ASSERT_TRUE(install_optifine(rig.request(false), rig.fetchers(), rig.jar()));
  // The folder and the file carry the same id, made of game version, "optifine", type and patch.
  const auto path = rig.game_dir / "versions/1.20.1-optifine-HD_U_I6/1.20.1-optifine-HD_U_I6.json";
  auto manifest = versions::read_version_file_now(path);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->inherits_from, "1.20.1");
  EXPECT_EQ(manifest->main_class, "net.minecraft.launchwrapper.Launch");
  ASSERT_EQ(manifest->libraries.size(), 2U);
  // The wrapper comes second in the list, with the version taken from the jar's text entry.
  EXPECT_EQ(manifest->libraries[1].name, "optifine:launchwrapper-of:2.3");
  EXPECT_EQ(test::read_file(rig.game_dir /
                            "libraries/optifine/launchwrapper-of/2.3/launchwrapper-of-2.3.jar"),
            "wrapper");

  // Capturing starts after the first install, so the last record must come from the second.
  test::LogCapture log;
  ASSERT_TRUE(install_optifine(rig.request(false), rig.fetchers(), rig.jar()));
  // Still one download after two installs.
  EXPECT_EQ(rig.downloads, 1);
  ASSERT_FALSE(log.records().empty());
  EXPECT_EQ(log.records().back().text, "OptiFine: 1.20.1-optifine-HD_U_I6 is already installed");

  // The version file alone does not make an install complete. With the wrapper jar gone, the next
  // run has to notice and extract it again.
  fs::remove(rig.game_dir / "libraries/optifine/launchwrapper-of/2.3/launchwrapper-of-2.3.jar");
  ASSERT_TRUE(install_optifine(rig.request(false), rig.fetchers(), rig.jar()));
  EXPECT_TRUE(fs::exists(rig.game_dir /
                         "libraries/optifine/launchwrapper-of/2.3/launchwrapper-of-2.3.jar"));
}

TEST(OptifineInstall, OldGameVersionsTakeTheTweakerInTheirArgumentText) {
  OptifineRig rig;
  // An archive without its own wrapper makes the install fall back to
  // net.minecraft:launchwrapper:1.12, checked at the end.
  rig.jar_entries.clear();
  // The base version file has to exist first, because the new argument text is this one with the
  // tweaker added at its end. The user name placeholder must stay unexpanded.
  test::write_file(
      rig.game_dir / "versions/1.12.2/1.12.2.json",
      R"({"id":"1.12.2","mainClass":"net.minecraft.client.main.Main","minecraftArguments":"--username ${auth_player_name}","libraries":[]})");
  auto request = rig.request(false);
  request.game_version = "1.12.2";
  request.choice.mcversion = "1.12.2";
  ASSERT_TRUE(install_optifine(request, rig.fetchers(), rig.jar()));
  auto manifest = versions::read_version_file_now(
      rig.game_dir / "versions/1.12.2-optifine-HD_U_I6/1.12.2-optifine-HD_U_I6.json");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->minecraft_arguments,
            "--username ${auth_player_name} --tweakClass optifine.OptiFineTweaker");
  EXPECT_EQ(manifest->libraries[1].name, "net.minecraft:launchwrapper:1.12");
}

TEST(OptifineInstall, ABuildNameThatIsNoPlainNameIsRefused) {
  OptifineRig rig;
  auto request = rig.request(true);
  // The patch becomes part of file and folder names, so one with path separators could lead out of
  // the game folder. The zero count below shows that it is refused before anything is downloaded.
  request.choice.patch = "../../../x";
  EXPECT_FALSE(install_optifine(request, rig.fetchers(), rig.jar()));
  EXPECT_EQ(rig.downloads, 0);
}

}  // namespace
}  // namespace fernwick::game::loaders
