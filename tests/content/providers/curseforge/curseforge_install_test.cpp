/*
 * Runs CurseForge installs against a fake service and a mods folder on disk. An install lists the
 * project's files for the game version and loader, picks one, downloads and verifies it, and then
 * does the same for each required dependency. The tests look at the result or error text, the
 * files left on disk, the recorded requests, the progress events and the content cache. Projects
 * have to be registered with the fake service before the install that needs them.
 */
#include "content/providers/curseforge/curseforge_install.h"

#include <gtest/gtest.h>

#include "cancellation/cancellation_registry.h"
#include "content/providers/provider_error.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_kind.h"
#include "support/fakes/content_world.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::content::providers::curseforge {
namespace {

namespace fs = std::filesystem;
using test::FakeContentVersion;

// The served bytes are derived from the file name, so a test can tell from the content which file
// was downloaded. The version shown is "Display " plus the id, and the default game version
// matches the default of install_request.
FakeContentVersion file(std::string id, std::string type, std::string name,
                        std::vector<std::pair<std::string, std::string>> deps = {},
                        std::vector<std::string> games = {"1.20.1"}) {
  return {.id = id,
          .version_number = "Display " + id,
          .version_type = std::move(type),
          .files = {{.name = name, .bytes = "jar of " + name}},
          .game_versions = std::move(games),
          .dependencies = std::move(deps)};
}

// Builds the common request and turns a failed install into its text.
class CurseForgeInstallTest : public test::ContentWorldTest {
 protected:
  // Passing nullopt as the game asks for an install without a game version, which changes how many
  // file lists are requested. No website_url is set, so tests that need one add it.
  InstallRequest install_request(std::string project, std::optional<std::string> game = "1.20.1") {
    return {.modification_id = project,
            .modification_name = "Mod " + project,
            .target_dir = mods(),
            .game_version = std::move(game),
            .loader = "fabric",
            .cancel_token = registration_.token()};
  }
  // A successful install gives the text "no error", which lets success be checked in the same way
  // as a failure.
  std::string install_error(InstallRequest r) {
    return test::failure_of(curseforge_install(std::move(r)));
  }

  // Held by the fixture so that the registration outlives the requests that carry its token.
  cancellation::CancelRegistration registration_{"install"};
};

TEST_F(CurseForgeInstallTest, DependenciesArePickedForTheMainFilesGameAndLoader) {
  // File 13 is listed last but is the only release, so it is chosen over the beta and the alpha.
  // Of its three dependencies, 200 and 400 are required and 300 is optional.
  services.add_curseforge_project(
      "100", {file("11", "beta", "beta.jar"), file("12", "alpha", "alpha.jar"),
              file("13", "release", "main.jar",
                   {{"200", "required"}, {"300", "optional"}, {"400", "required"}})});
  // Each dependency has a newer file for another game version, listed first.
  services.add_curseforge_project("200", {file("21", "release", "dep200-1.21.jar", {}, {"1.21"}),
                                          file("22", "release", "dep200-1.20.1.jar")});
  services.add_curseforge_project("300", {file("31", "release", "dep300.jar")});
  services.add_curseforge_project("400",
                                  {file("41", "release", "dep400-1.19.jar", {}, {"1.19.2"})});
  const auto installed = test::run_async(curseforge_install(install_request("100")));
  EXPECT_EQ(installed, (InstalledFile{"main.jar", "13", "Display 13"}));
  EXPECT_EQ(test::read_file(mods() / "main.jar"), "jar of main.jar");
  EXPECT_TRUE(fs::exists(mods() / "dep200-1.20.1.jar"));
  EXPECT_FALSE(fs::exists(mods() / "dep200-1.21.jar"));
  EXPECT_FALSE(fs::exists(mods() / "dep300.jar"));
  // No file of the game version: the same fallback as the main file's.
  EXPECT_TRUE(fs::exists(mods() / "dep400-1.19.jar"));
  // The dependency list is asked for with the main request's game version and loader, where fabric
  // is number 4. It uses a page of 10 files, against 50 for the main project.
  const auto dep_requests = services.server().requests("/curseforge/v1/mods/200/files");
  ASSERT_EQ(dep_requests.size(), 1u);
  EXPECT_EQ(dep_requests[0].query, "pageSize=10&gameVersion=1.20.1&modLoaderType=4");
  EXPECT_EQ(dep_requests[0].header("x-api-key").has_value(), true);
  EXPECT_EQ(services.server().requests("/curseforge/v1/mods/100/files").at(0).query,
            "pageSize=50&gameVersion=1.20.1&modLoaderType=4");
  // The total is 2 because the optional dependency is not counted. The first event comes before
  // any dependency is done.
  EXPECT_EQ(progress(), (std::vector<std::string>{"dependencies 0/2 -", "dependencies 1/2 -",
                                                  "dependencies 2/2 -"}));
  // The cache ties the dependency's file name to its project and version.
  const auto cache = installations::content::load_cache(mods(), installations::content::kMods);
  EXPECT_EQ(cache.at("dep200-1.20.1.jar").project_id, "200");
  EXPECT_EQ(cache.at("dep200-1.20.1.jar").source, "curseforge");
  EXPECT_EQ(cache.at("dep200-1.20.1.jar").version_id, "22");
  EXPECT_EQ(cache.at("dep200-1.20.1.jar").version, "Display 22");
}

TEST_F(CurseForgeInstallTest, RestrictedAndMissingFiles) {
  // The service answers with the file but without a download URL. Dependency 600 is not registered
  // yet, which does not matter here because the install stops at the main file.
  auto restricted = file("51", "release", "restricted.jar", {{"600", "required"}});
  restricted.files[0].without_url = true;
  services.add_curseforge_project("500", {restricted});
  auto with_url = install_request("500");
  with_url.website_url = "https://www.curseforge.com/minecraft/mc-mods/restricted";
  EXPECT_EQ(install_error(with_url),
            "CURSEFORGE_RESTRICTED:https://www.curseforge.com/minecraft/mc-mods/restricted");
  // Without a website URL in the request, the address in the error is built from the project id.
  EXPECT_EQ(install_error(install_request("500")),
            "CURSEFORGE_RESTRICTED:https://www.curseforge.com/minecraft/mc-mods/500");
  auto empty_url = install_request("500");
  empty_url.website_url = "";
  EXPECT_EQ(install_error(empty_url), "CURSEFORGE_RESTRICTED:");
  services.add_curseforge_project("700", {});
  EXPECT_EQ(install_error(install_request("700")), "No files found for this mod");
  // An empty answer for the game version leads to a second request without it, hence two.
  EXPECT_EQ(services.server().count("/curseforge/v1/mods/700/files"), 2u);
  services.server().clear_records();
  // With no game version there is no wider list to fall back to, so one request is enough. The
  // records were cleared above to count from zero.
  EXPECT_EQ(install_error(install_request("700", std::nullopt)), "No files found for this mod");
  EXPECT_EQ(services.server().count("/curseforge/v1/mods/700/files"), 1u);

  // A restricted dependency is skipped; the install succeeds without it.
  auto dep = file("61", "release", "dep600.jar");
  dep.files[0].without_url = true;
  services.add_curseforge_project("600", {dep});
  services.add_curseforge_project("800",
                                  {file("81", "release", "main800.jar", {{"600", "required"}})});
  EXPECT_EQ(install_error(install_request("800")), "no error");
  EXPECT_FALSE(fs::exists(mods() / "dep600.jar"));
  // The skipped dependency still counts as handled, so progress reaches 1 of 1.
  EXPECT_EQ(progress().back(), "dependencies 1/1 -");
}

TEST_F(CurseForgeInstallTest, HostileAnswersAreRefusedAndAFailedDependencyIsNamed) {
  services.add_curseforge_project("1", {file("10", "release", "../options.txt")});
  auto liar = file("20", "release", "liar.jar");
  // The published SHA-1 does not match the bytes that are served, so verification has to fail
  // after the download.
  liar.files[0].sha1 = std::string(40, 'f');
  services.add_curseforge_project("2", {liar});
  EXPECT_EQ(install_error(install_request("1")), R"(Invalid file name "../options.txt")");
  // The comparison covers the 40 characters up to the digest, leaving out the computed value.
  EXPECT_EQ(install_error(install_request("2")).substr(0, 40),
            "Failed to verify liar.jar: its SHA-1 is ");
  EXPECT_EQ(install_error(install_request("../search?x=")).substr(0, 38),
            "CurseForge mod files failed: HTTP 404 ");
  // Slash, question mark and equals sign are escaped, so the whole id stays one path segment and
  // cannot select another route.
  EXPECT_EQ(services.server().requests().back().path,
            "/curseforge/v1/mods/..%2Fsearch%3Fx%3D/files");

  // Project 3 is sound itself but requires project 2, whose file fails verification.
  services.add_curseforge_project("3", {file("30", "release", "three.jar", {{"2", "required"}})});
  try {
    test::run_async(curseforge_install(install_request("3")));
    FAIL();
  } catch (const DependencyDownloadError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 67),
              "Failed to download dependency liar.jar: Failed to verify liar.jar: ");
    // The exception carries the installed main file, so a caller can still record it although the
    // install reports an error.
    EXPECT_EQ(e.installed().file_name, "three.jar");
  }
  EXPECT_TRUE(fs::exists(mods() / "three.jar"));
  EXPECT_FALSE(fs::exists(mods() / "liar.jar"));
  EXPECT_FALSE(installations::content::load_cache(mods(), installations::content::kMods)
                   .contains("liar.jar"));
  EXPECT_FALSE(fs::exists(game_dir() / "options.txt"));
}

TEST_F(CurseForgeInstallTest, OneExactFileAndTheNewestFile) {
  services.add_curseforge_project(
      "100", {file("13", "release", "main.jar"), file("12", "beta", "old.jar")});
  // An exact install names the file by id and needs neither game version nor loader. File 12 is
  // taken although it is a beta and a release exists.
  const InstallVersionRequest exact{
      .project_id = "100", .version_id = "12", .name = "Main", .target_dir = mods()};
  EXPECT_EQ(test::run_async(curseforge_install_version(exact)),
            (InstalledFile{"old.jar", "12", "Display 12"}));
  // The total is the size in bytes: "jar of old.jar" has 14 characters.
  EXPECT_EQ(progress(), std::vector<std::string>{"downloading 0/14 -"});
  // The pick for fabric and 1.20.1 is the release 13. It is reported when the installed id is 12,
  // and nothing is reported when it is 13 already. The second value is the file name here, not the
  // display name.
  EXPECT_EQ(test::run_async(curseforge_available_version("100", "12", "fabric", "1.20.1")),
            (AvailableVersion{"13", "main.jar"}));
  EXPECT_EQ(test::run_async(curseforge_available_version("100", "13", "fabric", "1.20.1")),
            std::nullopt);
  // An unknown project yields no available version instead of an exception.
  EXPECT_EQ(test::run_async(curseforge_available_version("999", "13", "fabric", "1.20.1")),
            std::nullopt);
}

TEST_F(CurseForgeInstallTest, TheRecordedFileIsRefusedWhenItsBytesAreNotThePublishedOnes) {
  if (!services.serve_shared_fixtures()) GTEST_SKIP() << "the shared fixtures are absent";
  auto r = install_request("238222");
  // The request defaults to fabric, while the recorded file is one for Forge.
  r.loader = "forge";
  // The bytes that are served hash to the first digest and the recorded answer publishes the
  // second. The mismatch must leave no file behind.
  EXPECT_EQ(install_error(r),
            "Failed to verify jei-1.20.1-forge-15.2.0.23.jar: its SHA-1 is "
            "06eba3f9856362c9cca1dc28d8f7864fd2b63087, the service publishes "
            "480813d80c8a32cc3d05950250f9b3390a1d931d");
  EXPECT_FALSE(fs::exists(mods() / "jei-1.20.1-forge-15.2.0.23.jar"));
}

}  // namespace
}  // namespace fernwick::content::providers::curseforge
