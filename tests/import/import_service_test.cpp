// Detection, scans and the launcher import over a home holding other launchers' folders.
#include "import/import_service.h"

#include <map>

#include <gtest/gtest.h>

#include "import/import_fixture.h"
#include "serde/json.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/shared_fixtures.h"

namespace fernwick::import {
namespace {

namespace fs = std::filesystem;

using instance::ImportPhase;
using instance::ImportProgress;

class ImportServiceTest : public test::ImportHomeTest {
 protected:
  // Writes one instance with game 1.20.1, Forge 47.2.0, a mod, a world and an icon. The id is only
  // the folder's name and the name comes from instance.cfg, so tests can make the two differ. The
  // import test reads these values back, so a change here has to be followed there:
  // totalTimePlayed=3600 returns as 3600000 and MaxMemAlloc=4096 as the xms of the Java settings.
  void prism_instance(const std::string& id, const std::string& name) {
    const fs::path folder = home() / ".local/share/PrismLauncher/instances" / id;
    write(folder / "instance.cfg",
          "[General]\nname=" + name +
              "\ntotalTimePlayed=3600\nOverrideMemory=true\nMaxMemAlloc=4096\n");
    write(
        folder / "mmc-pack.json",
        R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.20.1"},{"uid":"net.minecraftforge","cachedVersion":"47.2.0"}]})");
    write(folder / ".minecraft/mods/a.jar", "mod");
    write(folder / ".minecraft/saves/World/level.dat", "level");
    write(folder / "icon.png", "png");
  }

  // Turns a throw into its text, so one comparison checks both that the work failed and why. Work
  // that returns gives "no error", which matches no expected message.
  std::string failure(const std::function<void()>& work) {
    try {
      work();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }
};

TEST_F(ImportServiceTest, DetectsEveryKindInOrder) {
  prism_instance("a", "A");
  // Has neither instance.cfg nor mmc-pack.json, so it must not raise Prism's count above one.
  fs::create_directories(home() / ".local/share/PrismLauncher/instances/not-an-instance");
  // This file and the next hold only "x", yet the instance is counted below: the count does not
  // depend on the pack file being valid JSON.
  write(home() / ".var/app/org.polymc.PolyMC/data/PolyMC/instances/x/instance.cfg");
  write(home() / ".var/app/org.polymc.PolyMC/data/PolyMC/instances/x/mmc-pack.json");
  write(home() / ".config/com.modrinth.theseus/profiles/p/profile.json", "{}");
  write(home() / ".minecraft/launcher_profiles.json",
        R"({"profiles":{"x":{"lastVersionId":"1.20.1"}}})");
  fs::create_directories(home() / ".local/share/gdlauncher_carbon");
  const auto rows = service().detect_launchers();
  // Each kind has a row whether it was found or not, in a fixed order. The index checks below rest
  // on that order: 0 is prism, 1 multimc, 2 polymc, 4 modrinth, 5 mojang and 9 gdlauncher.
  ASSERT_EQ(rows.size(), 10u);
  std::vector<std::string> kinds;
  for (const auto& row : rows) kinds.push_back(std::string(sources::launcher_kind_name(row.kind)));
  EXPECT_EQ(kinds, (std::vector<std::string>{"prism", "multimc", "polymc", "curseforge", "modrinth",
                                             "mojang", "tlauncher", "legacylauncher", "atlauncher",
                                             "gdlauncher"}));
  EXPECT_EQ(rows[0].root, (home() / ".local/share/PrismLauncher").string());
  EXPECT_EQ(rows[0].instance_count, 1u);
  EXPECT_EQ(rows[2].instance_count, 1u);
  EXPECT_EQ(rows[4].root, (home() / ".config/com.modrinth.theseus").string());
  EXPECT_EQ(rows[5].instance_count, 1u);
  // Not found and not supported are separate states: a launcher that is absent has no root, but
  // its unsupported flag stays false.
  EXPECT_EQ(rows[1].root, std::nullopt);
  EXPECT_FALSE(rows[1].unsupported);
  EXPECT_TRUE(rows[9].unsupported);
  // A missing root is written as null and not left out, so the object has the same four keys for a
  // launcher that was not found.
  EXPECT_EQ(serde::to_json(rows[1]),
            R"({"kind":"multimc","root":null,"instance_count":0,"unsupported":false})");
}

TEST_F(ImportServiceTest, ScanFailuresAndRootsPickedByThePlayer) {
  // Launcher names are matched by case: "Prism" is unknown, while "prism" is known and fails only
  // because nothing is installed yet. These checks therefore have to run before the first instance
  // is written.
  EXPECT_EQ(failure([&] { service().scan_launcher_instances("Prism", std::nullopt); }),
            "Unknown launcher: Prism");
  EXPECT_EQ(failure([&] { service().scan_launcher_instances("prism", std::nullopt); }),
            "import.error.notInstalled");
  // The folder exists but holds no instances, which gets a message of its own, apart from the one
  // for a launcher that is not installed.
  EXPECT_EQ(failure([&] { service().scan_launcher_instances("prism", home().string()); }),
            "import.error.noInstancesInFolder");
  // Written in the reverse of the expected order, so a scan that kept the order of writing would
  // fail.
  prism_instance("b", "beta");
  prism_instance("a", "Alpha");
  const fs::path root = home() / ".local/share/PrismLauncher";
  // The root, its instances folder and a single instance are all accepted and lead back to the
  // same root: picking only "a" still lists both instances.
  for (const fs::path& picked : {root, root / "instances", root / "instances" / "a"}) {
    const auto instances = service().scan_launcher_instances("prism", picked.string());
    ASSERT_EQ(instances.size(), 2u) << picked;
    EXPECT_EQ(instances[0].name, "Alpha");
    EXPECT_EQ(instances[1].name, "beta");
  }
}

TEST_F(ImportServiceTest, ImportsWithProgressAndStopsAfterACancel) {
  prism_instance("a", "Alpha");
  prism_instance("b", "Beta");
  cancellation::CancelSender sender;
  // Replaces the fixture's callback and so has to come before service(). It still fills progress_
  // under the mutex, as progress() reads from there. It holds sender by reference, which works
  // because sender lives until the end of the test.
  dependencies_.progress = [&](const ImportProgress& p) {
    std::lock_guard lock(mutex_);
    progress_.push_back(p);
    // Cancelled while the first instance is being imported: it is finished, no other starts.
    if (p.phase == ImportPhase::kCopying) sender.trip();
  };
  const ImportService import = service();
  const auto source = import.resolve("prism", std::nullopt);
  // The token trips at the copying event of "a". That instance is completed, while "b" and the id
  // "c", for which no folder was written, do not appear in the result.
  const ImportResult result =
      import.import_instances(source, {"a", "b", "c"}, "import:prism", sender.token());
  ASSERT_EQ(result.installations.size(), 1u);
  const auto& made = result.installations[0];
  EXPECT_EQ(made.name, "Alpha");
  EXPECT_EQ(made.version, "1.20.1");
  ASSERT_TRUE(made.modloader);
  EXPECT_EQ(made.modloader->version, "47.2.0");
  EXPECT_EQ(made.played_time, serde::uint128(3600000));
  EXPECT_EQ(made.java_settings.xms, 4096);
  ASSERT_TRUE(made.icon);
  // The icon file holds the three bytes "png", 70 6e 67 in hex, which base64 writes as "cG5n"
  // without padding.
  EXPECT_EQ(made.icon->value, "data:image/png;base64,cG5n");
  // What lay in the instance's .minecraft folder lands directly in the installation's folder, with
  // no .minecraft level between.
  const fs::path folder = installations_dir() / made.id;
  EXPECT_EQ(fernwick::test::read_file(folder / "mods/a.jar"), "mod");
  EXPECT_EQ(fernwick::test::read_file(folder / "saves/World/level.dat"), "level");
  // The total is the number of ids asked for, not of instances made: after a cancel at the first
  // of three, the closing event still reads 3 of 3.
  EXPECT_EQ(progress(), (std::vector<ImportProgress>{{"import:prism", 0, 3, ImportPhase::kCopying},
                                                     {"import:prism", 3, 3, ImportPhase::kDone}}));
}

TEST_F(ImportServiceTest, AFailedInstanceLeavesNoInstallationAndNoFolder) {
  // A profile whose game folder holds the launcher's own installations folder.
  write(home() / ".minecraft/launcher_profiles.json",
        R"({"profiles":{"whole":{"lastVersionId":"1.20.1","gameDir":")" + home().string() +
            R"("},"bad":{"lastVersionId":""}}})");
  write(home() / "mods/a.jar", "mod");
  const ImportService import = service();
  const auto source = import.resolve("mojang", std::nullopt);
  // The three ids fail for three reasons, and a failure does not stop the ones after it: the
  // messages are collected in the order of the ids, each led by its id, and joined with "; ". The
  // id ".." is looked up as a profile name and is reported as not found.
  const std::string text = failure([&] {
    import.import_instances(source, {"whole", "bad", ".."}, "import:mojang",
                            cancellation::CancelSender().token());
  });
  // rfind with position 0 can only match at the start, so this is a prefix check; what follows the
  // colon is left open.
  EXPECT_EQ(text.rfind("whole: Source and destination overlap: ", 0), 0u) << text;
  EXPECT_NE(text.find("; bad: Failed to parse profile: bad; ..: Profile not found: .."),
            std::string::npos)
      << text;
  EXPECT_TRUE(stored().empty());
  // The disk is checked as well as the store, since a half-copied folder would remain there
  // without being recorded as an installation.
  EXPECT_EQ(tree(installations_dir()), std::vector<std::string>{});
}

TEST_F(ImportServiceTest, TwoImportsOfOneComponentKeepTheirOwnManifests) {
  for (const std::string id : {"a", "b"}) {
    prism_instance(id, id);
    const fs::path folder = home() / ".local/share/PrismLauncher/instances" / id;
    // Replaces the pack file prism_instance wrote. Both instances now name a component with the
    // same uid and version, so a store shared by uid and version would let the second manifest
    // overwrite the first.
    write(
        folder / "mmc-pack.json",
        R"({"components":[{"uid":"net.minecraft","cachedVersion":"1.7.10"},{"uid":"com.example.core","cachedVersion":"1"}]})");
    // The main class is the only difference between the manifests: "Maina" for a and "Mainb" for
    // b.
    write(folder / "patches/com.example.core.json",
          R"({"uid":"com.example.core","mainClass":"Main)" + id + R"("})");
  }
  const ImportService import = service();
  const auto result = import.import_instances(import.resolve("prism", std::nullopt), {"a", "b"},
                                              "import:prism", cancellation::CancelSender().token());
  ASSERT_EQ(result.installations.size(), 2u);
  for (const std::string id : {"a", "b"}) {
    const fs::path own = installations_dir() / id / "components/com.example.core/component.json";
    // The quotes are part of the searched text, so only the complete class name matches.
    EXPECT_NE(fernwick::test::read_file(own).find("\"Main" + id + "\""), std::string::npos) << id;
  }
  EXPECT_FALSE(fs::exists(game() / "components"));
}

TEST_F(ImportServiceTest, LinksToFoldersAreNotFollowed) {
  prism_instance("a", "A");
  const fs::path game_dir = home() / ".local/share/PrismLauncher/instances/a/.minecraft";
  // Leads back to the folder that contains it, so a copy that followed it would descend again and
  // again.
  fs::create_symlink(game_dir, game_dir / "mods" / "loop");
  fs::create_directories(game_dir / "config");
  fs::create_symlink(game_dir, game_dir / "config" / "loop");
  // Leads to the whole home, which also contains the installations folder the copy is being
  // written to.
  fs::create_symlink(home(), game_dir / "saves" / "home");
  const ImportService import = service();
  const auto result = import.import_instances(import.resolve("prism", std::nullopt), {"a"},
                                              "import:prism", cancellation::CancelSender().token());
  ASSERT_EQ(result.installations.size(), 1u);
  const fs::path made = installations_dir() / result.installations[0].id;
  EXPECT_TRUE(fs::exists(made / "mods/a.jar"));
  // fs::exists follows links, so this also fails if the link was copied as a link, because its
  // target still exists.
  EXPECT_FALSE(fs::exists(made / "mods/loop"));
  EXPECT_FALSE(fs::exists(made / "config/loop"));
  EXPECT_FALSE(fs::exists(made / "saves/home"));
}

// Folders and files that are links, as players share worlds and mods between instances: what
// stays inside the launcher's folders is brought over; a link elsewhere is not followed, and the
// instance is reported incomplete instead of complete without it.
TEST_F(ImportServiceTest, LinkedFoldersAndFilesInsideTheLauncherComeOverOthersDoNot) {
  prism_instance("a", "A");
  const fs::path root = home() / ".local/share/PrismLauncher";
  const fs::path game_dir = root / "instances/a/.minecraft";
  // create_symlink fails on a path that exists, so the real folders from prism_instance have to go
  // first. There is no options.txt yet, so that link needs no removal.
  fs::remove_all(game_dir / "saves");
  fs::remove_all(game_dir / "mods");
  // The limit is the launcher's root and not the instance: shared/ lies beside instances/, outside
  // "a", and links to it are still followed.
  write(root / "shared/saves/World/level.dat", "shared level");
  write(root / "shared/mods/b.jar", "shared mod");
  write(root / "shared/options.txt", "shared options");
  fs::create_symlink(root / "shared/saves", game_dir / "saves");
  fs::create_symlink(root / "shared/mods", game_dir / "mods");
  fs::create_symlink(root / "shared/options.txt", game_dir / "options.txt");
  // Links out of the launcher's folders: a private file and a folder of the home.
  write(home() / "private.txt", "private");
  write(home() / "packs/p.zip", "pack");
  // A real file beside a link that leads out: the link alone is skipped, and the rest of config
  // comes over.
  write(game_dir / "config/kept.txt", "kept");
  fs::create_symlink(home() / "private.txt", game_dir / "config/x.txt");
  fs::create_symlink(home() / "packs", game_dir / "resourcepacks");
  const ImportService import = service();
  const auto result = import.import_instances(import.resolve("prism", std::nullopt), {"a"},
                                              "import:prism", cancellation::CancelSender().token());
  ASSERT_EQ(result.installations.size(), 1u);
  // An incomplete instance is in both lists: it is imported, and its id is reported here as well.
  EXPECT_EQ(result.incomplete, std::vector<std::string>{"a"});
  const fs::path made = installations_dir() / result.installations[0].id;
  EXPECT_EQ(fernwick::test::read_file(made / "saves/World/level.dat"), "shared level");
  EXPECT_EQ(fernwick::test::read_file(made / "mods/b.jar"), "shared mod");
  EXPECT_EQ(fernwick::test::read_file(made / "options.txt"), "shared options");
  EXPECT_EQ(fernwick::test::read_file(made / "config/kept.txt"), "kept");
  // symlink_status does not follow the link, so a copied link is found even if its target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(made / "config/x.txt")));
  EXPECT_FALSE(fs::exists(made / "resourcepacks/p.zip"));
  // The copies are the installation's own, no links.
  EXPECT_FALSE(fs::is_symlink(made / "saves"));
}

// A launcher's file far larger than any real one is not parsed (parsed JSON takes many times
// its size in memory); the instance is left out with a warning and the scan goes on.
TEST_F(ImportServiceTest, AnOversizedFileIsLeftOutAndTheScanGoesOn) {
  const fs::path profiles = home() / ".config/com.modrinth.theseus/profiles";
  write(profiles / "small/profile.json",
        R"({"name":"Small","game_version":"1.20.4","loader":"vanilla"})");
  std::string padding;
  // 5 << 20 is 5242880; half as many rounds of two bytes give 5242880 bytes of padding, above the
  // limit of 4194304 named in the warning. The text is closed with "0]}" and stays valid JSON, so
  // size is the only reason to leave it out.
  for (int i = 0; i < (5 << 20) / 2; ++i) padding += "0,";
  write(profiles / "big/profile.json",
        R"({"name":"Big","game_version":"1.20.4","loader":"vanilla","pad":[)" + padding + "0]}");
  // Has to exist before the scan, as the warning is logged while the scan runs.
  fernwick::test::LogCapture log;
  const auto instances = service().scan_launcher_instances("modrinth", std::nullopt);
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(instances[0].name, "Small");
  bool warned = false;
  for (const auto& record : log.records())
    warned = warned ||
             (record.level == "warning" &&
              record.text.find((profiles / "big/profile.json").string()) != std::string::npos &&
              record.text.find("more than the 4194304 bytes") != std::string::npos);
  EXPECT_TRUE(warned);
}

TEST_F(ImportServiceTest, ProfilesFilesWithTheirAliases) {
  FW_REQUIRE_SHARED_FIXTURE(profiles, "launchers/official_launcher_profiles.json");
  fs::create_directories(game());
  fs::copy_file(profiles, game() / "launcher_profiles.json");
  const auto instances = service().scan_launcher_instances("mojang", std::nullopt);
  ASSERT_EQ(instances.size(), 4u);
  std::map<std::string, instance::ImportableInstance> by_id;
  // Looking up by id keeps the checks free of the scan's order. operator[] adds an empty entry for
  // an id that is missing, and the comparisons of its version or warning then fail.
  for (const auto& i : instances) by_id[i.id] = i;
  EXPECT_EQ(by_id["e82869b7290457d0d7cbd465db47531f"].minecraft_version, "1.21.4");
  EXPECT_EQ(by_id["e82869b7290457d0d7cbd465db47531f"].name, "1.21.4");
  EXPECT_EQ(by_id["ab9e95f21a7f8af8e0dccc9d8b43a291"].minecraft_version, "24w10a");
  const auto& forge = by_id["9aa3910967e4a17f48c3bc899950d022"];
  EXPECT_EQ(forge.minecraft_version, "1.16.5");
  EXPECT_EQ(forge.modloader, (instance::ImportedLoader{"forge", "36.1.24"}));
  EXPECT_EQ(forge.java_path, "/javatest");
  EXPECT_EQ(forge.icon_path, std::nullopt);
  EXPECT_EQ(by_id["96f8d7cf8ed0bff4684ee90a1f50147c"].warning, "shared_game_dir");
}

TEST_F(ImportServiceTest, ARelativeGameDirIsTheLaunchersOwn) {
  // "home/p" is relative to the launcher's folder and so means .minecraft/home/p. The one mod
  // counted shows that this folder was read, and the missing warning shows that it is not taken
  // for the shared game folder.
  write(
      home() / ".minecraft/TlauncherProfiles.json",
      R"({"profiles":{"p":{"name":"P","lastVersionId":"1.12.2-forge-14.23.5.2859","gameDir":"home/p"}}})");
  write(home() / ".minecraft/home/p/mods/a.jar", "mod");
  const auto instances = service().scan_launcher_instances("tlauncher", std::nullopt);
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(instances[0].mod_count, 1u);
  EXPECT_EQ(instances[0].warning, std::nullopt);
}

}  // namespace
}  // namespace fernwick::import
