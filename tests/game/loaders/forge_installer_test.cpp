/*
 * Checks installing Forge from an installer jar or a universal jar without network, zip files or
 * Java. A rig holds the archive's entries in memory, records downloads and processor commands, and
 * lets a fake processor write the output it is asked for. A test fills the rig, calls the
 * installer with the rig's request and tools, then compares the version file, the libraries folder
 * and the recordings. The version file is written last and marks a finished install, so a failure
 * must not leave one unless the request keeps an earlier file.
 */
#include "game/loaders/forge_installer.h"

#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/versions/version_file_reader.h"
#include "memory_archive.h"
#include "net/http/sha1.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::loaders {
namespace {

using settings::loader_version_id;
using settings::ModloaderType;

namespace fs = std::filesystem;

// Where the coordinates net.minecraftforge:forge:1.20.1-47.4.10:client land under libraries: the
// dots of the group become folders, and the classifier ends the file name. The profile gives the
// coordinates in brackets, while the tests look for this path.
const std::string kClientJar =
    "net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-client.jar";
// The installer carries this file under maven/. The version.json fixture has to contain the same
// text, since one test searches for it there in order to replace it.
const std::string kUniversalJar =
    "net/minecraftforge/forge/1.20.1-47.4.10/forge-1.20.1-47.4.10-universal.jar";

// Builds a profile with one server processor and one without sides. The doubled braces are for
// fmt: {{BINPATCH}} comes out as {BINPATCH}, a name to be looked up in data, and the single {}
// takes patched_sha1. The data values come in three forms: a path starting with a slash is an
// entry of the installer, brackets hold Maven coordinates, and single quotes hold literal text.
// The PATCHED output must therefore end up with the SHA-1 given here.
std::string current_profile(std::string_view patched_sha1) {
  return fmt::format(
      R"({{"profile":"forge","version":"1.20.1-forge-47.4.10","minecraft":"1.20.1",
    "json":"/version.json",
    "data":{{"BINPATCH":{{"client":"/data/client.lzma","server":"/data/server.lzma"}},
             "PATCHED":{{"client":"[net.minecraftforge:forge:1.20.1-47.4.10:client]","server":"x"}},
             "PATCHED_SHA":{{"client":"'{}'","server":"''"}}}},
    "processors":[
      {{"sides":["server"],"jar":"net.minecraftforge:installertools:1.4.1","args":["--task","SERVER_ONLY"]}},
      {{"jar":"net.minecraftforge:binarypatcher:1.1.1","args":["--clean","{{MINECRAFT_JAR}}","--apply","{{BINPATCH}}",
        "--output","{{PATCHED}}"],"outputs":{{"{{PATCHED}}":"{{PATCHED_SHA}}"}}}}],
    "libraries":[{{"name":"net.minecraftforge:binarypatcher:1.1.1","downloads":{{"artifact":{{
      "path":"net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar",
      "url":"https://maven.minecraftforge.net/net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar",
      "sha1":"c199e1b5dcd3cd1c3fa2a4e2f5ec0ffb6b3b8c9a","size":2}}}}}}]}})",
      patched_sha1);
}

/// An installer jar held as entries in memory, a download that records what it was asked for,
/// and a processor that writes the file named after --output.
struct InstallerRig {
  test::TempFolder game_dir;
  test_support::Entries entries;
  std::vector<LibraryFile> downloaded;
  std::vector<platform::Command> commands;
  // add_current_installer puts the SHA-1 of this default text into the profile, so the default
  // passes the output check and other text fails it.
  std::string processor_writes = "patched";
  int processor_exit = 0;
  // When set, the download reports this text as its error and records nothing.
  std::optional<std::string> download_failure;

  // The file at installer_path does not exist until a test writes it. The installer tests do
  // without it because the archive comes from tools(); the universal jar's test writes it, since
  // there the jar itself is copied into libraries.
  ForgeInstallRequest request(ModloaderType kind = ModloaderType::kForge, std::string game = "1.20.1",
                              std::string loader = "47.4.10") {
    return ForgeInstallRequest{.kind = kind,
                               .game_version = std::move(game),
                               .loader_version = std::move(loader),
                               .game_dir = game_dir.path(),
                               .installer_path = game_dir / "installer.jar"};
  }

  // The callbacks hold a pointer to this rig, so the rig has to outlive the tools and stay where
  // it is. Tests set entries first and call this again after changing them.
  ForgeInstallTools tools() {
    return ForgeInstallTools{
        .installer = test_support::memory_archive(entries),
        .download_libraries =
            [this](const std::vector<LibraryFile>& files) -> std::expected<void, std::string> {
          if (download_failure) return std::unexpected(*download_failure);
          downloaded.insert(downloaded.end(), files.begin(), files.end());
          return {};
        },
        .run =
            [this](const platform::Command& command, std::chrono::milliseconds) {
              commands.push_back(command);
              // The bound at + 1 keeps a trailing --output without a value from reading past the
              // end. The file is written whatever processor_exit says, so a test can pair correct
              // output with a failing exit code.
              for (std::size_t at = 0; at + 1 < command.args.size(); ++at)
                if (command.args[at] == "--output")
                  test::write_file(command.args[at + 1], processor_writes);
              return ProcessorOutcome{.status = {.code = processor_exit, .signal = 0},
                                      .out = "",
                                      .err = "patch failed",
                                      .timed_out = false};
            },
        .main_class = [](const fs::path&) -> std::expected<std::string, std::string> {
          return "Main";
        },
        .java = "/runtime/bin/java"};
  }

  fs::path version_file() const {
    return game_dir / "versions/1.20.1-forge-47.4.10/1.20.1-forge-47.4.10.json";
  }
};

// The profile, the version file, the patches and the universal jar together are what a successful
// install of 1.20.1 with 47.4.10 reads from the archive. Tests of failures start from this and
// spoil one part.
void add_current_installer(InstallerRig& rig) {
  rig.entries["install_profile.json"] = current_profile(net::http::sha1_hex("patched"));
  rig.entries["version.json"] = test::read_file(FERNWICK_TEST_DATA "/data/forge_version.json");
  rig.entries["data/client.lzma"] = "binary patches";
  rig.entries["maven/" + kUniversalJar] = "universal jar";
}

TEST(ForgeInstaller, RunsTheClientProcessorsThenWritesTheVersionFile) {
  InstallerRig rig;
  add_current_installer(rig);
  auto installed = install_from_installer(rig.request(), rig.tools());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed, rig.version_file());
  auto manifest = versions::read_version_file_now(*installed);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->id, "1.20.1-forge-47.4.10");
  EXPECT_EQ(manifest->inherits_from, "1.20.1");
  EXPECT_EQ(manifest->main_class, "cpw.mods.bootstraplauncher.BootstrapLauncher");

  // The profile's own library comes first. The universal jar needs no download: the fake download
  // writes no files, so the text found under libraries below can only come from the maven/ entry.
  ASSERT_EQ(rig.downloaded.size(), 2U);
  EXPECT_EQ(rig.downloaded[0].relative_path,
            "net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar");
  EXPECT_EQ(rig.downloaded[1].sha1, "51e6a22c6c716beb11e244bf5b8be480f51dd6b5");
  EXPECT_EQ(test::read_file(rig.game_dir / "libraries" / kUniversalJar), "universal jar");
  // The fake processor wrote to the argument after --output, so finding the file here shows that
  // {PATCHED} was resolved from its coordinates to a path under libraries.
  EXPECT_EQ(test::read_file(rig.game_dir / "libraries" / kClientJar), "patched");

  ASSERT_EQ(rig.commands.size(), 1U) << "the server-side processor must not run";
  const auto& args = rig.commands[0].args;
  // Three arguments stand before the processor's own, so {MINECRAFT_JAR}, second in the profile's
  // list, is args[4], and {BINPATCH}, fourth there, is args[6].
  EXPECT_EQ(args[4], (rig.game_dir / "versions/1.20.1/1.20.1.jar").string());
  // The patches are extracted to a real file for the processor to read. Its path is known just
  // from the recorded command, which is why the check for leftovers goes through it.
  const fs::path patches = args[6];
  EXPECT_EQ(patches.filename(), "client.lzma");
  EXPECT_FALSE(fs::exists(patches)) << "the work folder is removed after the install";
}

TEST(ForgeInstaller, AFailedProcessorLeavesNoVersionFile) {
  struct Case {
    std::string name;
    int exit;
    std::string writes;
    std::string error_part;
  };
  // Each case spoils one signal and leaves the other good: the first writes the promised bytes but
  // exits with 1, the second exits with 0 but writes bytes with another SHA-1. Either one alone
  // must fail the install.
  for (const auto& c :
       {Case{"exit code", 1, "patched", "exit code 1\npatch failed"},
        Case{"wrong SHA-1", 0, "corrupt", "expected " + net::http::sha1_hex("patched")}}) {
    InstallerRig rig;
    add_current_installer(rig);
    // A version file from an earlier install is already there. It has to be gone after the
    // failure, or the half-finished install would look complete.
    test::write_file(rig.version_file(),
                     R"({"id":"1.20.1-forge-47.4.10","inheritsFrom":"1.20.1"})");
    rig.processor_exit = c.exit;
    rig.processor_writes = c.writes;
    auto installed = install_from_installer(rig.request(), rig.tools());
    ASSERT_FALSE(installed) << c.name;
    EXPECT_TRUE(
        installed.error().starts_with("Installing 1.20.1-forge-47.4.10 failed: Forge processor "))
        << installed.error();
    EXPECT_NE(installed.error().find(c.error_part), std::string::npos) << installed.error();
    EXPECT_FALSE(fs::exists(rig.version_file())) << c.name;
  }
}

TEST(ForgeInstaller, ALibraryThatCannotBeHadStopsBeforeTheProcessors) {
  InstallerRig rig;
  add_current_installer(rig);
  // The text reaches the caller unchanged behind the prefix that names the version being
  // installed.
  rig.download_failure = "Verification failed for binarypatcher-1.1.1.jar";
  auto installed = install_from_installer(rig.request(), rig.tools());
  ASSERT_FALSE(installed);
  EXPECT_EQ(
      installed.error(),
      "Installing 1.20.1-forge-47.4.10 failed: Verification failed for binarypatcher-1.1.1.jar");
  // Processors may need the libraries as their own code, so none is started once a download has
  // failed.
  EXPECT_TRUE(rig.commands.empty());
  EXPECT_FALSE(fs::exists(rig.version_file()));
}

TEST(ForgeInstaller, InstallerPathsNeverLeaveTheGameFolder) {
  struct Case {
    std::string name;
    std::string library_path;
    std::string data_value;
  };
  // The first two cases change the library path in version.json and keep the usual data entry. The
  // third has a harmless library path, so its refusal can only come from the data value.
  for (const auto& c : {
           Case{"library path", "../../../outside.jar", "/data/client.lzma"},
           Case{"absolute library path", "/tmp/outside.jar", "/data/client.lzma"},
           Case{"data entry", "net/ok/1/ok-1.jar", "/../../outside.lzma"},
       }) {
    InstallerRig rig;
    add_current_installer(rig);
    auto& profile = rig.entries["install_profile.json"];
    // Replaces the first occurrence. Should the text be absent, find gives npos and replace throws
    // std::out_of_range, so a changed fixture stops the test instead of letting it run on
    // unaltered data.
    profile.replace(profile.find("/data/client.lzma"), std::string("/data/client.lzma").size(),
                    c.data_value);
    auto& version = rig.entries["version.json"];
    version.replace(version.find(kUniversalJar), kUniversalJar.size(), c.library_path);
    // The archive holds an entry under the changed name as well, so the install cannot fail merely
    // because the entry is missing; the error must be the one about leaving the folder.
    rig.entries["maven/" + c.library_path] = "hostile";
    // Entry names have no leading slash while data values do, hence substr(1):
    // "/../../outside.lzma" becomes "../../outside.lzma".
    rig.entries[c.data_value.substr(1)] = "hostile";
    auto installed = install_from_installer(rig.request(), rig.tools());
    ASSERT_FALSE(installed) << c.name;
    EXPECT_NE(installed.error().find("leaves the folder"), std::string::npos) << installed.error();
    EXPECT_FALSE(fs::exists(rig.game_dir.path().parent_path() / "outside.jar")) << c.name;
    EXPECT_FALSE(fs::exists(rig.version_file())) << c.name;
  }
}

TEST(ForgeInstaller, OldInstallersPlaceTheUniversalJarAndTheirVersionInfo) {
  InstallerRig rig;
  // No version.json is added: in this older form the version information is part of the profile
  // itself.
  rig.entries["install_profile.json"] =
      test::read_file(FERNWICK_TEST_DATA "/data/forge_legacy_install_profile.json");
  // The jar lies at the top of the archive under a name ending in -universal, but is placed at the
  // path of its Maven coordinates, which has no such ending.
  rig.entries["forge-1.7.10-10.13.4.1614-1.7.10-universal.jar"] = "universal";
  auto installed =
      install_from_installer(rig.request(ModloaderType::kForge, "1.7.10", "10.13.4.1614"), rig.tools());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed,
            rig.game_dir / "versions/1.7.10-forge-10.13.4.1614/1.7.10-forge-10.13.4.1614.json");
  auto manifest = versions::read_version_file_now(*installed);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->id, "1.7.10-forge-10.13.4.1614");
  EXPECT_EQ(manifest->main_class, "net.minecraft.launchwrapper.Launch");
  // What only the server needs is neither downloaded nor listed for the launch.
  std::vector<std::string> names;
  for (const auto& library : manifest->libraries) names.push_back(library.name);
  EXPECT_EQ(names, (std::vector<std::string>{"net.minecraftforge:forge:1.7.10-10.13.4.1614-1.7.10",
                                             "net.minecraft:launchwrapper:1.12",
                                             "com.typesafe.akka:akka-actor_2.11:2.3.3"}));
  EXPECT_EQ(test::read_file(rig.game_dir /
                            "libraries/net/minecraftforge/forge/1.7.10-10.13.4.1614-1.7.10/"
                            "forge-1.7.10-10.13.4.1614-1.7.10.jar"),
            "universal");
  // Two URLs for three listed libraries: Forge itself came out of the archive and is not asked
  // for.
  std::vector<std::string> urls;
  for (const auto& file : rig.downloaded) urls.push_back(file.url);
  EXPECT_EQ(
      urls,
      (std::vector<std::string>{
          "https://libraries.minecraft.net/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar",
          "https://maven.minecraftforge.net/com/typesafe/akka/akka-actor_2.11/2.3.3/"
          "akka-actor_2.11-2.3.3.jar"}));
}

// Forge up to 1.12.2 is installed from its universal jar, which carries the version file: Forge
// itself is the universal jar, placed at its library path (listed first when the file does not
// name it); the other libraries are downloaded, those only a server needs are left out.
TEST(ForgeInstaller, TheUniversalJarOfOldForgeCarriesItsVersionFile) {
  const std::string forge = "net.minecraftforge:forge:1.12.2-14.23.5.2859";
  const std::string forge_jar =
      "net/minecraftforge/forge/1.12.2-14.23.5.2859/forge-1.12.2-14.23.5.2859.jar";
  // Ends with a comma so that it can stand in front of rest; leaving it out still gives a valid
  // list.
  const std::string named = R"({"name":")" + forge + R"(","downloads":{"artifact":{"path":")" +
                            forge_jar + R"(","url":"","sha1":"","size":0}}},)";
  const std::string rest = R"({"name":"net.minecraft:launchwrapper:1.12"},)"
                           R"({"name":"org.example:server-only:1.0","clientreq":false}]})";
  const std::string head =
      R"({"id":"1.12.2-Forge14.23.5.2859","inheritsFrom":"1.12.2","type":"release",)"
      R"("mainClass":"net.minecraft.launchwrapper.Launch","libraries":[)";
  // The two rounds differ in whether the version file lists Forge, and both must give the same
  // names with Forge in front.
  for (const bool names_forge : {true, false}) {
    SCOPED_TRACE(names_forge ? "Forge named" : "Forge not named");
    InstallerRig rig;
    // The file on disk is what gets copied to the library path, while rig.entries plays the part
    // of the same jar's contents.
    test::write_file(rig.game_dir / "installer.jar", "universal");
    rig.entries["version.json"] = head + (names_forge ? named : "") + rest;
    const auto request = rig.request(ModloaderType::kForge, "1.12.2", "14.23.5.2859");
    auto plan = plan_universal_install(request, rig.tools().installer, install::kLibrariesHost);
    // The result has two layers: an error means the attempt failed, and an empty value means the
    // jar cannot be installed this way. Both are checked before the plan is used.
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_TRUE(plan->has_value());
    // Checked before finish_installer_install, which shows that making the plan already puts the
    // jar in place; the plan's downloads are for the caller to fetch.
    EXPECT_EQ(test::read_file(rig.game_dir / "libraries" / forge_jar), "universal");
    // Of the listed libraries, Forge is already placed and the one with clientreq false is left
    // out. That leaves launchwrapper, whose full address is built although the file gives just its
    // name.
    ASSERT_EQ((*plan)->downloads.size(), 1u);
    EXPECT_EQ((*plan)->downloads[0].url,
              "https://libraries.minecraft.net/net/minecraft/launchwrapper/1.12/"
              "launchwrapper-1.12.jar");
    auto written = finish_installer_install(request, rig.tools(), **plan);
    ASSERT_TRUE(written) << written.error();
    auto manifest = versions::read_version_file_now(*written);
    ASSERT_TRUE(manifest);
    // The file calls itself 1.12.2-Forge14.23.5.2859. The written one carries the id that also
    // names its folder, so that the launcher finds it under its own naming.
    EXPECT_EQ(manifest->id, "1.12.2-forge-14.23.5.2859");
    std::vector<std::string> names;
    for (const auto& library : manifest->libraries) names.push_back(library.name);
    EXPECT_EQ(names, (std::vector<std::string>{forge, "net.minecraft:launchwrapper:1.12"}));
  }

  // A universal jar without a version file leaves the install to the installer.
  InstallerRig bare;
  test::write_file(bare.game_dir / "installer.jar", "universal");
  // Succeeding with an empty value, rather than failing, is what lets a caller go on to the
  // installer.
  auto none = plan_universal_install(bare.request(ModloaderType::kForge, "1.12.2", "14.23.5.2859"),
                                     bare.tools().installer, install::kLibrariesHost);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->has_value());
}

TEST(ForgeInstaller, AMissingOrBrokenProfileFailsWithoutAVersionFile) {
  // The rig starts empty and gains one entry at a time, so the three installs fail at successive
  // points: no profile, a profile that is not JSON, and a readable profile without its version
  // file.
  InstallerRig rig;
  EXPECT_EQ(install_from_installer(rig.request(), rig.tools()).error(),
            "Installing 1.20.1-forge-47.4.10 failed: The installer has no install_profile.json");
  rig.entries["install_profile.json"] = "<html>";
  EXPECT_NE(
      install_from_installer(rig.request(), rig.tools()).error().find("Forge install profile: "),
      std::string::npos);
  // The SHA-1 "x" does not matter, as the install ends before a processor could produce anything
  // to compare.
  rig.entries["install_profile.json"] = current_profile("x");
  EXPECT_EQ(install_from_installer(rig.request(), rig.tools()).error(),
            "Installing 1.20.1-forge-47.4.10 failed: The installer has no version.json");
  // Nothing was created under versions in the three attempts, not even an empty folder.
  EXPECT_FALSE(fs::exists(rig.game_dir / "versions"));
}

TEST(ForgeInstaller, InstallsThePublishedInstallersWithoutProcessors) {
  FW_REQUIRE_SHARED_FIXTURE(legacy,
                            "loaders/forge/1.7.10-10.13.4.1614.install_profile_legacy.json");
  FW_REQUIRE_SHARED_FIXTURE(profile_1122, "loaders/forge/1.12.2-14.23.5.2859.install_profile.json");
  FW_REQUIRE_SHARED_FIXTURE(version_1122, "loaders/forge/1.12.2-14.23.5.2859.version.json");
  {
    // A separate block gives each installer its own rig, so files and recordings of one cannot
    // satisfy the checks of the other.
    InstallerRig rig;
    rig.entries["install_profile.json"] = test::read_file(legacy);
    rig.entries["forge-1.7.10-10.13.4.1614-1.7.10-universal.jar"] = "universal";
    auto installed = install_from_installer(
        rig.request(ModloaderType::kForge, "1.7.10", "10.13.4.1614"), rig.tools());
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_FALSE(rig.downloaded.empty());
  }
  {
    InstallerRig rig;
    rig.entries["install_profile.json"] = test::read_file(profile_1122);
    rig.entries["version.json"] = test::read_file(version_1122);
    const std::string forge_jar =
        "net/minecraftforge/forge/1.12.2-14.23.5.2859/forge-1.12.2-14.23.5.2859.jar";
    // Here Forge's jar sits under maven/ at its library path, without the -universal ending of the
    // 1.7.10 entry above.
    rig.entries["maven/" + forge_jar] = "forge";
    auto installed = install_from_installer(
        rig.request(ModloaderType::kForge, "1.12.2", "14.23.5.2859"), rig.tools());
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(test::read_file(rig.game_dir / "libraries" / forge_jar), "forge");
    EXPECT_TRUE(rig.commands.empty());
  }
}

// A launch that finds Forge installed but a file missing runs the installer again over the
// version file the finished install left: a failure then leaves it as it was.
TEST(ForgeInstaller, AKeptVersionFileStaysWhenTheInstallerFailsAgain) {
  InstallerRig rig;
  add_current_installer(rig);
  const std::string earlier = R"({"id":"1.20.1-forge-47.4.10","inheritsFrom":"1.20.1"})";
  test::write_file(rig.version_file(), earlier);
  // The failure comes from the processor, late in the install, after the point where an earlier
  // version file would otherwise have been removed.
  rig.processor_exit = 1;
  auto request = rig.request();
  request.keep_version_file = true;
  auto installed = install_from_installer(request, rig.tools());
  ASSERT_FALSE(installed);
  EXPECT_EQ(test::read_file(rig.version_file()), earlier);

  // The universal jar's way keeps it too.
  auto universal = plan_universal_install(request, test_support::memory_archive({}), "");
  ASSERT_TRUE(universal) << universal.error();
  EXPECT_EQ(test::read_file(rig.version_file()), earlier);
  request.keep_version_file = false;
  universal = plan_universal_install(request, test_support::memory_archive({}), "");
  ASSERT_TRUE(universal) << universal.error();
  EXPECT_FALSE(fs::exists(rig.version_file()));
}

// What a launch checks of an installed Forge's processors: the outputs its installer promises,
// by SHA-1, with nothing extracted, run or deleted.
TEST(ForgeInstaller, TellsWhichProcessorOutputsAreNotInPlace) {
  InstallerRig rig;
  add_current_installer(rig);
  const auto archive = test_support::memory_archive(rig.entries);
  const fs::path client = rig.game_dir / "libraries" / kClientJar;
  // Before the install the client jar does not exist, and a missing output is reported like a
  // wrong one. The server processor adds nothing to the list.
  EXPECT_EQ(processor_outputs_not_in_place(rig.request(), archive), std::vector<fs::path>{client});

  ASSERT_TRUE(install_from_installer(rig.request(), rig.tools()));
  EXPECT_EQ(processor_outputs_not_in_place(rig.request(), archive), std::vector<fs::path>{});
  // The install above ran one processor. Keeping the count here and comparing it later shows that
  // the checks started none.
  const std::size_t runs = rig.commands.size();

  // The file exists but its SHA-1 differs from the promised one, so existence alone is not enough.
  // The check reports it and leaves the damaged bytes in place.
  test::write_file(client, "damaged");
  EXPECT_EQ(processor_outputs_not_in_place(rig.request(), archive), std::vector<fs::path>{client});
  EXPECT_EQ(test::read_file(client), "damaged");
  EXPECT_EQ(rig.commands.size(), runs);
  EXPECT_FALSE(fs::exists(rig.game_dir / "forge-install-check"));

  // An old installer runs no processors; an installer without a profile promises nothing.
  test_support::Entries legacy{
      {"install_profile.json",
       test::read_file(FERNWICK_TEST_DATA "/data/forge_legacy_install_profile.json")}};
  EXPECT_EQ(processor_outputs_not_in_place(rig.request(), test_support::memory_archive(legacy)),
            std::vector<fs::path>{});
  // A missing profile is an error for an install but gives an empty list here.
  EXPECT_EQ(processor_outputs_not_in_place(rig.request(), test_support::memory_archive({})),
            std::vector<fs::path>{});
}

}  // namespace
}  // namespace fernwick::game::loaders
