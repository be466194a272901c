/*
 * Runs Modrinth installs against a fake service and a mods folder on disk. An install picks a
 * version for the game version and loader, downloads its primary file, and then goes through the
 * required dependencies, recording the origin of each one it installs. The tests separate the
 * three ways this can go wrong: a bad main file ends the install, a bad dependency is skipped or
 * reported at the end, and a cancel stops the remaining work. They judge by files on disk,
 * requests, progress events, cache entries and log records.
 */
#include "content/providers/modrinth/modrinth_install.h"

#include <gtest/gtest.h>

#include "cancellation/cancellation_registry.h"
#include "content/providers/provider_error.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_kind.h"
#include "net/http/sha1.h"
#include "support/fakes/content_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::content::providers::modrinth {
namespace {

// Computes the digest of the served bytes, so that an expected error text need not spell it out.
std::string net_sha1(std::string_view bytes) { return net::http::sha1_hex(bytes); }

namespace fs = std::filesystem;
using test::FakeContentFile;
using test::FakeContentVersion;

// The version number and the file's bytes are derived from the id and the file name, so a result
// shows which version was used. Tests change the returned value where they need several files,
// other game versions or a wrong size.
FakeContentVersion version(std::string id, std::string type, std::string file,
                           std::vector<std::pair<std::string, std::string>> deps = {}) {
  return {.id = id,
          .version_number = id + "-number",
          .version_type = std::move(type),
          .files = {{.name = file, .bytes = "jar of " + file}},
          .dependencies = std::move(deps)};
}

class ModrinthInstallTest : public test::ContentWorldTest {
 protected:
  // The loader is always fabric, which is why the queries checked below carry it. Passing nullopt
  // leaves the game version out.
  InstallRequest install_request(std::string project, std::optional<std::string> game = "1.20.1") {
    return {.modification_id = project,
            .modification_name = "Display " + project,
            .target_dir = mods(),
            .game_version = std::move(game),
            .loader = "fabric",
            .cancel_token = registration_.token()};
  }
  std::string install_error(InstallRequest r) {
    return test::failure_of(modrinth_install(std::move(r)));
  }
  // Loads the cache from the mods folder anew on each call, so a test sees what the install stored
  // there.
  installations::content::CacheMap mods_cache() {
    return installations::content::load_cache(mods(), installations::content::kMods);
  }

  // Registered under the name "install", the same name the cancel test uses to stop a running
  // install.
  cancellation::CancelRegistration registration_{"install"};
};

TEST_F(ModrinthInstallTest, TheFirstReleaseComesWithItsRequiredDependenciesOnce) {
  // The version lists dep-a twice as required and dep-b as optional, so exactly one dependency is
  // to be installed.
  auto two_files = version("rel", "release", "other.jar",
                           {{"dep-a", "required"}, {"dep-b", "optional"}, {"dep-a", "required"}});
  // The first file is marked as not primary, so the second one, main.jar, must be chosen despite
  // its position.
  two_files.files[0].primary = false;
  two_files.files.push_back({.name = "main.jar", .bytes = "main bytes"});
  // The beta and the alpha come first, yet the release at the end of the list is taken.
  services.add_modrinth_project("main", {version("beta1", "beta", "beta.jar"),
                                         version("alpha1", "alpha", "alpha.jar"), two_files});
  services.add_modrinth_project("dep-a", {version("a1", "release", "dep-a.jar")});
  services.add_modrinth_project("dep-b", {version("b1", "release", "dep-b.jar")});

  const auto installed = test::run_async(modrinth_install(install_request("main")));
  EXPECT_EQ(installed, (InstalledFile{"main.jar", "rel", "rel-number"}));
  EXPECT_EQ(test::read_file(mods() / "main.jar"), "main bytes");
  EXPECT_EQ(test::read_file(mods() / "dep-a.jar"), "jar of dep-a.jar");
  EXPECT_FALSE(fs::exists(mods() / "dep-b.jar"));
  EXPECT_EQ(services.server().requests("/files/dep-a/dep-a.jar").size(), 1u);
  // The 10 is the length of "main bytes". The dependency total is 1 since the repeated entry is
  // counted once.
  EXPECT_EQ(progress(),
            (std::vector<std::string>{"downloading 0/10 -", "dependencies 0/1 -",
                                      "dependencies 1/1 dep-a.jar"}));  // dep-a listed twice
  const auto versions = services.server().requests("/modrinth/v2/project/main/version");
  ASSERT_EQ(versions.size(), 1u);
  // Decoded, this is loaders=["fabric"] and game_versions=["1.20.1"], both sent as JSON arrays.
  EXPECT_EQ(versions[0].query, "loaders=%5B%22fabric%22%5D&game_versions=%5B%221.20.1%22%5D");
  // The dependency's origin is recorded here; the main file's is the caller's.
  const auto cache = mods_cache();
  ASSERT_TRUE(cache.contains("dep-a.jar"));
  EXPECT_EQ(cache.at("dep-a.jar").project_id, "dep-a");
  EXPECT_EQ(cache.at("dep-a.jar").source, "modrinth");
  EXPECT_EQ(cache.at("dep-a.jar").version_id, "a1");
  EXPECT_EQ(cache.at("dep-a.jar").version, "a1-number");
  EXPECT_FALSE(cache.contains("main.jar"));
}

TEST_F(ModrinthInstallTest, VersionsForOtherGameVersionsAreTheFallbackAndAFileThereEndsTheInstall) {
  // The only version is for 1.19.2 while the request asks for 1.20.1, so the first list comes back
  // empty.
  auto old = version("old", "release", "old.jar", {{"dep-a", "required"}});
  old.game_versions = {"1.19.2"};
  services.add_modrinth_project("main", {old});
  EXPECT_EQ(test::run_async(modrinth_install(install_request("main"))).file_name, "old.jar");
  const auto asked = services.server().requests("/modrinth/v2/project/main/version");
  // The second request drops the game version and keeps the loader.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].query, "loaders=%5B%22fabric%22%5D");

  // A file of that name is there: nothing is fetched, no dependency looked at.
  services.server().clear_records();
  test::write_file(mods() / "old.jar", "mine");
  // The events of the first install have to go, as the check below expects none at all.
  events.clear();
  EXPECT_EQ(test::run_async(modrinth_install(install_request("main"))).file_name, "old.jar");
  // The existing content stays, although it differs from what the service would deliver.
  EXPECT_EQ(test::read_file(mods() / "old.jar"), "mine");
  EXPECT_EQ(services.server().count("/modrinth/v2/project/dep-a/version"), 0u);
  EXPECT_TRUE(events.events().empty());

  // Without a game version the first list is already the widest one, so an empty answer is final
  // after one request.
  services.add_modrinth_project("empty", {});
  EXPECT_EQ(install_error(install_request("empty", std::nullopt)),
            "No versions found for this mod");
  EXPECT_EQ(services.server().count("/modrinth/v2/project/empty/version"), 1u);
  // A version can be found and still have nothing to download, which has its own error text.
  auto no_files = version("v", "release", "x.jar");
  no_files.files.clear();
  services.add_modrinth_project("bare", {no_files});
  EXPECT_EQ(install_error(install_request("bare")), "No files found");
}

TEST_F(ModrinthInstallTest, HostileAnswersAreRefusedAndChangeNothingOnDisk) {
  // A file that already exists outside the mods folder; its content at the end shows whether a bad
  // name reached it.
  test::write_file(game_dir() / "options.txt", "fov:70");
  services.add_modrinth_project("climb", {version("c", "release", "../options.txt")});
  services.add_modrinth_project("nested", {version("n", "release", "a/b.jar")});
  auto liar = version("l", "release", "liar.jar");
  liar.files[0].sha1 = std::string(40, '0');
  services.add_modrinth_project("liar", {liar});
  auto short_file = version("s", "release", "short.jar");
  // The announced size is 100, while "jar of short.jar" has 16 bytes. The message gives both
  // numbers.
  short_file.files[0].size = 100;
  services.add_modrinth_project("short", {short_file});

  EXPECT_EQ(install_error(install_request("climb")), R"(Invalid file name "../options.txt")");
  EXPECT_EQ(install_error(install_request("nested")), R"(Invalid file name "a/b.jar")");
  EXPECT_EQ(install_error(install_request("liar")),
            "Failed to verify liar.jar: its SHA-1 is " + net_sha1("jar of liar.jar") +
                ", the service publishes 0000000000000000000000000000000000000000");
  EXPECT_EQ(install_error(install_request("short")),
            "Incomplete download: expected 100 bytes, got 16");
  // The id contains a slash, a question mark and dots. It is escaped into one path segment, so the
  // request misses every project instead of reaching the search route.
  EXPECT_EQ(
      install_error(install_request("a/b?c=../search")),
      R"(Modrinth API failed: HTTP 404 Not Found — {"description":"the requested route does not exist","error":"not_found"})");
  EXPECT_EQ(services.server().requests().back().target,
            "/modrinth/v2/project/a%2Fb%3Fc%3D..%2Fsearch/version?loaders=%5B%22fabric%22%5D&"
            "game_versions=%5B%221.20.1%22%5D");
  EXPECT_EQ(test::read_file(game_dir() / "options.txt"), "fov:70");
  // Either the mods folder was never created or it is empty: no partial or rejected download may
  // stay behind.
  EXPECT_FALSE(fs::exists(mods()) && !fs::is_empty(mods()));
}

TEST_F(ModrinthInstallTest, AFailedDependencyIsNamedAfterTheOthersAndKeepsNoOrigin) {
  // The failing dependencies come before the good one, so fine.jar can only arrive if the install
  // goes on after a failure.
  services.add_modrinth_project(
      "main", {version("m", "release", "main.jar",
                       {{"broken", "required"}, {"climber", "required"}, {"fine", "required"}})});
  auto broken = version("b", "release", "broken.jar");
  // The version data is valid, but its download points to a route that answers 404.
  broken.files[0].path = "/files/nowhere/broken.jar";
  services.add_modrinth_project("broken", {broken});
  services.server()
      .on("GET", "/files/nowhere/broken.jar")
      .reply(test::FakeResponse::text(404, "no"));
  // A file name that leaves the folder is treated differently from a failed download: the
  // dependency is skipped with a warning and is not what the final error names.
  services.add_modrinth_project("climber", {version("c", "release", "../../x.jar")});
  services.add_modrinth_project("fine", {version("f", "release", "fine.jar")});
  test::LogCapture log;
  try {
    test::run_async(modrinth_install(install_request("main")));
    FAIL() << "the install succeeded";
  } catch (const DependencyDownloadError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Failed to download dependency broken.jar: HTTP 404 Not Found");
    // The error is thrown once the dependencies have been tried, and it still tells which main
    // file was installed.
    EXPECT_EQ(e.installed().file_name, "main.jar");
  }
  EXPECT_TRUE(fs::exists(mods() / "main.jar"));
  EXPECT_TRUE(fs::exists(mods() / "fine.jar"));
  EXPECT_FALSE(fs::exists(mods() / "broken.jar"));
  const auto cache = mods_cache();
  // An entry without its file would be a false origin, so only the dependency that arrived is
  // recorded.
  EXPECT_FALSE(cache.contains("broken.jar"));
  EXPECT_TRUE(cache.contains("fine.jar"));
  // Only this target is collected, so log lines from other parts do not disturb the comparison.
  // The warnings come in dependency order.
  std::vector<std::string> warnings;
  for (const auto& r : log.records())
    if (r.target == "Fernwick::modification::modrinth::provider") warnings.push_back(r.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Failed to download dependency broken.jar: HTTP 404 Not Found",
                          R"(Skipped dependency climber: Invalid file name "../../x.jar")"}));
  // A skipped dependency sends no event of its own.
  EXPECT_EQ(progress().back(), "dependencies 3/3 fine.jar");
  // The four are the start of the main download, dependencies 0 of 3, one for broken.jar and the
  // last for fine.jar. The skipped one adds no event but is part of the count.
  EXPECT_EQ(progress().size(), 4u);
}

TEST_F(ModrinthInstallTest, ACancelDuringTheDependenciesEndsTheInstallWithTheMainFileInPlace) {
  services.add_modrinth_project("main", {version("m", "release", "main.jar",
                                                 {{"dep-a", "required"}, {"dep-b", "required"}})});
  // The cancel arrives while the first dependency is looked up.
  const auto dep_a = nlohmann::json::array(
      {services.modrinth_version("dep-a", version("a1", "release", "dep-a.jar"))});
  services.server()
      .on("GET", "/modrinth/v2/project/dep-a/version")
      .reply_with([dep_a](const test::RecordedRequest&) {
        // The lookup still gets a valid answer after the cancel, so it is the cancel and not a bad
        // reply that stops the install.
        cancellation::cancel_operation("install");
        return test::FakeResponse::json(dep_a.dump());
      });
  services.add_modrinth_project("dep-b", {version("b1", "release", "dep-b.jar")});
  test::LogCapture log;
  // A cancel is not collected like a failed dependency: it ends the install with its own text.
  EXPECT_EQ(install_error(install_request("main")), "cancelled");
  EXPECT_TRUE(fs::exists(mods() / "main.jar"));
  EXPECT_FALSE(fs::exists(mods() / "dep-a.jar"));
  // The loop stops at once, so the second dependency is not even looked up.
  EXPECT_EQ(services.server().count("/modrinth/v2/project/dep-b/version"), 0u);
  // A cancel is the user's choice, and so it must not be logged as a failed or skipped dependency.
  for (const auto& r : log.records()) EXPECT_NE(r.level, "warning") << r.text;
}

TEST_F(ModrinthInstallTest, OneExactVersionAndTheNewestVersion) {
  auto sha512_only = version("exact", "release", "exact.jar");
  // The service publishes no SHA-1 for this file, and the install must still accept it.
  sha512_only.files[0].without_sha1 = true;
  auto newest = version("newest", "release", "new.jar");
  newest.date = "2024-07-01T00:00:00Z";  // published after the exact one
  services.add_modrinth_project("main", {newest, sha512_only});
  services.add_modrinth_project("other", {version("foreign", "release", "foreign.jar")});
  const InstallVersionRequest exact{
      .project_id = "main", .version_id = "exact", .name = "Main", .target_dir = mods()};
  EXPECT_EQ(test::run_async(modrinth_install_version(exact)),
            (InstalledFile{"exact.jar", "exact", "exact-number"}));
  EXPECT_EQ(test::read_file(mods() / "exact.jar"), "jar of exact.jar");
  // The version exists, but under the project "other". The request pairs it with "main" and must
  // be refused before a file is written.
  auto foreign = exact;
  foreign.version_id = "foreign";
  try {
    test::run_async(modrinth_install_version(foreign));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Version does not belong to this project");
  }
  EXPECT_FALSE(fs::exists(mods() / "foreign.jar"));

  // The pick is compared with the installed id: "newest" is offered to someone on "exact", and
  // nothing is offered to someone who already has it.
  EXPECT_EQ(test::run_async(modrinth_available_version("main", "exact", "fabric", "1.20.1")),
            (AvailableVersion{"newest", "newest-number"}));
  EXPECT_EQ(test::run_async(modrinth_available_version("main", "newest", "fabric", "1.20.1")),
            std::nullopt);
}

}  // namespace
}  // namespace fernwick::content::providers::modrinth
