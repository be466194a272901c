/*
 * Checks how a loader installed earlier is recognised from its files on disk. A version file is
 * accepted only when it is whole and names the expected id and game version, and its text can be
 * put back later. Library files are compared with their stated size and SHA-1, and
 * find_installed_forge reports the files a Forge install lacks. missing_files_text then words such
 * a list for the user. Tests that write files do so in temporary folders of their own.
 */
#include "game/loaders/installed_loader.h"

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;

// The game version comes first here. The form fabric-loader-0.16.9-1.21.1 names the same pair but
// is refused as another id below.
constexpr const char* kFabricId = "1.21.1-fabric-0.16.9";

// The extension is appended as text because the id has dots of its own: replace_extension would
// turn 1.21.1-fabric-0.16.9 into 1.21.1-fabric-0.16.json.
fs::path version_file(const fs::path& launch_dir, const std::string& id) {
  return launch_dir / "versions" / id / (id + ".json");
}

TEST(InstalledVersionFile, IsTheOneAFinishedInstallLeft) {
  test::TempFolder launch;
  const fs::path path = version_file(launch.path(), kFabricId);
  const std::string whole =
      R"({"id":"1.21.1-fabric-0.16.9","inheritsFrom":"1.21.1","mainClass":"Knot","libraries":[]})";
  test::write_file(path, whole);
  auto found = read_installed_version_file(launch.path(), kFabricId, "1.21.1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, path);
  EXPECT_EQ(found->text, whole);
  EXPECT_EQ(found->manifest.main_class, "Knot");

  struct Case {
    std::string name;
    std::optional<std::string> text;
  };
  // Each case spoils one thing: no file, JSON cut in half, valid JSON that is not an object, a
  // foreign id, no inheritsFrom, and an inheritsFrom of 1.21, which shows that a mere prefix of
  // 1.21.1 is not enough.
  for (const auto& c : {
           Case{"absent", std::nullopt},
           Case{"cut off", whole.substr(0, whole.size() / 2)},
           Case{"no version file", R"(["a list"])"},
           Case{"another id", R"({"id":"fabric-loader-0.16.9-1.21.1","inheritsFrom":"1.21.1"})"},
           Case{"no game version", R"({"id":"1.21.1-fabric-0.16.9","mainClass":"stale.Main"})"},
           Case{"another game version", R"({"id":"1.21.1-fabric-0.16.9","inheritsFrom":"1.21"})"},
       }) {
    // The previous case's file must go first, or the absent case would still find the good one
    // written above. Removing a file that is not there is no error.
    fs::remove(path);
    if (c.text) test::write_file(path, *c.text);
    EXPECT_FALSE(read_installed_version_file(launch.path(), kFabricId, "1.21.1")) << c.name;
  }
  // The id becomes a folder name, so this one would lead out of versions; the answer is the same
  // empty result as for a bad file.
  EXPECT_FALSE(read_installed_version_file(launch.path(), "../outside", "1.21.1"));
}

TEST(InstalledVersionFile, IsWrittenBackOnlyWhenItChanged) {
  test::TempFolder launch;
  const fs::path path = version_file(launch.path(), kFabricId);
  const std::string whole = R"({"id":"1.21.1-fabric-0.16.9","inheritsFrom":"1.21.1"})";
  test::write_file(path, whole);
  auto found = read_installed_version_file(launch.path(), kFabricId, "1.21.1");
  ASSERT_TRUE(found);
  // The write time is the witness: rewriting the same text would leave the content equal but move
  // the time.
  const auto written = fs::last_write_time(path);

  ASSERT_TRUE(restore_version_file(*found));
  EXPECT_EQ(fs::last_write_time(path), written) << "a file as it was is not written";
  // The id still fits but inheritsFrom is lost. The text kept in found was read before this, so it
  // can replace what is on disk now.
  test::write_file(path, R"({"id":"1.21.1-fabric-0.16.9"})");
  ASSERT_TRUE(restore_version_file(*found));
  EXPECT_EQ(test::read_file(path), whole);
  // The version's folder goes along with the file, so restoring has to create the folder again
  // before it can write.
  fs::remove_all(path.parent_path());
  ASSERT_TRUE(restore_version_file(*found));
  EXPECT_EQ(test::read_file(path), whole);
}

TEST(InstalledFiles, AreInPlaceWithTheirSizeAndSha1) {
  test::TempFolder libraries;
  test::write_file(libraries / "a.jar", "a");
  test::write_file(libraries / "b.jar", "bb");
  test::write_file(libraries / "empty.jar", "");
  // The first entry matches in size and digest. The next has the right size but a foreign digest,
  // and the third states 3 bytes where the file has 2. With no digest and a size of 0 there is
  // nothing to compare, so the fourth passes on being there with content. The empty file fails
  // even though 0 is its real length, and the last does not exist.
  const std::vector<LibraryFile> files = {
      {.url = "u", .relative_path = "a.jar", .sha1 = net::http::sha1_hex("a"), .size = 1},
      {.url = "u", .relative_path = "b.jar", .sha1 = net::http::sha1_hex("other"), .size = 2},
      {.url = "u", .relative_path = "b.jar", .sha1 = "", .size = 3},
      {.url = "u", .relative_path = "b.jar", .sha1 = "", .size = 0},
      {.url = "u", .relative_path = "empty.jar", .sha1 = "", .size = 0},
      {.url = "u", .relative_path = "gone.jar", .sha1 = "", .size = 0},
  };
  const auto jobs = library_file_jobs(files, libraries.path());
  ASSERT_EQ(jobs.size(), files.size());
  EXPECT_EQ(jobs[0].path, libraries / "a.jar");
  EXPECT_EQ(jobs[0].url, "u");
  // The answer keeps the order of the jobs and does not merge duplicates: b.jar appears twice, for
  // the second and third entries, while its fourth entry passes.
  EXPECT_EQ(files_not_in_place(jobs),
            (std::vector<fs::path>{libraries / "b.jar", libraries / "b.jar",
                                   libraries / "empty.jar", libraries / "gone.jar"}));
}

TEST(InstalledFiles, OfAVersionFileAreItsLibrariesForThisMachine) {
  test::TempFolder libraries;
  versions::MinecraftVersionManifest manifest;
  versions::Library by_name;
  // Only a name is given, so the path has to be worked out from the coordinate: the dots of the
  // group become folders, then artifact, version and the jar's name follow.
  by_name.name = "net.minecraft:launchwrapper:1.12";
  versions::Library elsewhere;
  elsewhere.name = "org.lwjgl:lwjgl:3.3.1";
  // With a single rule that allows osx, other systems are not allowed. The one job expected below
  // therefore holds only where the test does not run on macOS.
  elsewhere.rules = {
      versions::ApplyRule{.action = versions::RuleAction::Allow,
                          .os = versions::OSRule{.name = "osx", .version = "", .arch = ""},
                          .features = std::nullopt}};
  manifest.libraries = {by_name, elsewhere};
  const auto jobs = version_library_jobs(manifest, libraries.path());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].path, libraries / "net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar");
}

TEST(InstalledForge, NamesWhatOfItIsNotInPlace) {
  test::TempFolder launch;
  const std::string id = "1.20.1-forge-47.4.10";
  const std::string universal =
      "libraries/net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-universal.jar";
  const std::string client =
      "libraries/net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-client.jar";
  // The id is not part of the request: it has to be put together from kind, game version and
  // loader version, and must come out equal to id above for the version file to be found.
  const ForgeInstallRequest request{.kind = ModloaderType::kForge,
                                    .game_version = "1.20.1",
                                    .loader_version = "47.4.10",
                                    .game_dir = launch.path(),
                                    .installer_path = {},
                                    .keep_version_file = true};
  // No version file gives no result at all, which differs from a result whose missing list has
  // entries.
  EXPECT_FALSE(find_installed_forge(request, std::nullopt, false)) << "nothing installed";

  // The size 9 and the digest belong to the text "universal", which is written as the jar's
  // content further down.
  test::write_file(version_file(launch.path(), id),
                   R"({"id":"1.20.1-forge-47.4.10","inheritsFrom":"1.20.1","libraries":[
      {"name":"net.minecraftforge:forge:1.20.1-47.4.10:universal","downloads":{"artifact":{
       "path":"net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-universal.jar",
       "url":"","sha1":")" +
                       net::http::sha1_hex("universal") + R"(","size":9}}}]})");
  auto found = find_installed_forge(request, std::nullopt, false);
  ASSERT_TRUE(found);
  // The version file alone is enough to count as found; the library it names is then listed by its
  // full path.
  EXPECT_EQ(found->missing, std::vector<fs::path>{launch / universal});
  test::write_file(launch / universal, "universal");
  found = find_installed_forge(request, std::nullopt, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->missing, std::vector<fs::path>{});

  // With its installer kept, the outputs its processors promise are checked as well.
  const fs::path installer = launch / "libraries/forge-installer.jar";
  // PATCHED resolves to the client jar under libraries, and PATCHED_SHA, a literal in quotes, to
  // the digest of "patched". The processor names no sides, and its output is still expected for
  // the client.
  test::write_zip(installer, {{"install_profile.json",
                               R"({"version":"1.20.1-forge-47.4.10","minecraft":"1.20.1",
      "data":{"PATCHED":{"client":"[net.minecraftforge:forge:1.20.1-47.4.10:client]","server":""},
              "PATCHED_SHA":{"client":"')" +
                                   net::http::sha1_hex("patched") +
                                   R"('","server":""}},
      "processors":[{"jar":"net.minecraftforge:binarypatcher:1.1.1","args":[],
                     "outputs":{"{PATCHED}":"{PATCHED_SHA}"}}],"libraries":[]})"}});
  found = find_installed_forge(request, installer, false);
  ASSERT_TRUE(found);
  // The universal jar is still in place, so only the processor's output is listed.
  EXPECT_EQ(found->missing, std::vector<fs::path>{launch / client});
  test::write_file(launch / client, "patched");
  found = find_installed_forge(request, installer, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->missing, std::vector<fs::path>{});
  // Without the installer they cannot be told: what the version file names decides.
  fs::remove(launch / client);
  // The path is set but names no file, which is treated like having no installer: the client jar
  // removed just above is not reported.
  found = find_installed_forge(request, launch / "libraries/no-installer.jar", false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->missing, std::vector<fs::path>{});
}

TEST(InstalledForge, LaidIntoTheClientJarNeedsItsOwnJar) {
  test::TempFolder launch;
  const std::string id = "1.5.2-forge-7.8.1.738";
  const ForgeInstallRequest request{.kind = ModloaderType::kForge,
                                    .game_version = "1.5.2",
                                    .loader_version = "7.8.1.738",
                                    .game_dir = launch.path(),
                                    .installer_path = {},
                                    .keep_version_file = true};
  // With an empty library list, a missing entry can only come from the last argument of
  // find_installed_forge, which is true in this test.
  test::write_file(version_file(launch.path(), id),
                   R"({"id":"1.5.2-forge-7.8.1.738","inheritsFrom":"1.5.2","libraries":[]})");
  // The jar sits beside the version file and carries the same id, not the id of the game version
  // it inherits from.
  const fs::path own = launch / "versions" / id / (id + ".jar");
  auto found = find_installed_forge(request, std::nullopt, true);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->missing, std::vector<fs::path>{own});
  // An empty jar still counts as missing, so being there is not enough.
  test::write_file(own, "");
  EXPECT_EQ(find_installed_forge(request, std::nullopt, true)->missing, std::vector<fs::path>{own});
  // Nothing states a size or digest for this jar, so three bytes of content are enough for it to
  // count as in place.
  test::write_file(own, "jar");
  EXPECT_EQ(find_installed_forge(request, std::nullopt, true)->missing, std::vector<fs::path>{});
}

TEST(MissingFilesText, NamesTheFilesAndThatTheNetworkIsNeeded) {
  // The wording depends on the disk, as the next test shows, so these paths must not exist where
  // the test runs.
  const fs::path launch = "/home/player/.minecraft";
  const auto file = [&](const std::string& name) { return launch / "libraries" / name; };
  // Paths are shortened to the part below the launch folder, and the last argument is the reason
  // put after the colon. One file takes "is" and "needs", several take "are" and "need".
  EXPECT_EQ(missing_files_text(kFabricId, launch, {file("a.jar")}, "Download failed"),
            "1.21.1-fabric-0.16.9: libraries/a.jar is missing and needs the network to "
            "download: Download failed");
  EXPECT_EQ(missing_files_text(kFabricId, launch, {file("a.jar"), file("b.jar")}, "offline"),
            "1.21.1-fabric-0.16.9: libraries/a.jar and libraries/b.jar are missing and need the "
            "network to download: offline");
  EXPECT_EQ(
      missing_files_text(kFabricId, launch, {file("a.jar"), file("b.jar"), file("c.jar")}, "x"),
      "1.21.1-fabric-0.16.9: libraries/a.jar, libraries/b.jar and libraries/c.jar are missing "
      "and need the network to download: x");
  // At most three files are named and the rest are counted: of five, a, b and c are listed and 2
  // remain.
  EXPECT_EQ(missing_files_text(
                kFabricId, launch,
                {file("a.jar"), file("b.jar"), file("c.jar"), file("d.jar"), file("e.jar")}, "x"),
            "1.21.1-fabric-0.16.9: libraries/a.jar, libraries/b.jar, libraries/c.jar and 2 more "
            "files are missing and need the network to download: x");
  // A path outside the launch folder is shown whole, since it has no part below that folder.
  EXPECT_EQ(
      missing_files_text(kFabricId, launch, {"/elsewhere/a.jar"}, "x"),
      "1.21.1-fabric-0.16.9: /elsewhere/a.jar is missing and needs the network to download: x");
}

// A file that is there was found of another size or SHA-1: the text says so.
TEST(MissingFilesText, SaysMissingOrDamagedWhenAFileIsThere) {
  const test::TempFolder launch("missing-files");
  const fs::path damaged = launch / "libraries" / "damaged.jar";
  // The content does not matter: the function is given no size or digest, so a listed file that
  // exists can only be one that failed an earlier check.
  test::write_file(damaged, "not the jar");
  const fs::path gone = launch / "libraries" / "gone.jar";
  EXPECT_EQ(missing_files_text(kFabricId, launch.path(), {damaged}, "offline"),
            "1.21.1-fabric-0.16.9: libraries/damaged.jar is missing or damaged and needs the "
            "network to download: offline");
  // One existing file among those listed changes the wording for the whole list.
  EXPECT_EQ(missing_files_text(kFabricId, launch.path(), {gone, damaged}, "offline"),
            "1.21.1-fabric-0.16.9: libraries/gone.jar and libraries/damaged.jar are missing or "
            "damaged and need the network to download: offline");
  // The damaged jar is still on disk but not in this list, so it has no effect on the text.
  EXPECT_EQ(missing_files_text(kFabricId, launch.path(), {gone}, "offline"),
            "1.21.1-fabric-0.16.9: libraries/gone.jar is missing and needs the network to "
            "download: offline");
}

}  // namespace
}  // namespace fernwick::game::loaders
