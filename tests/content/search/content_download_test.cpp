/*
 * Runs download_content end to end against fake Modrinth and CurseForge services and checks what
 * each install leaves behind. A test registers projects with the services, builds a request and
 * awaits it through the fixture, which turns success and failure alike into one string. It then
 * looks at the mods or resource pack folder, the content cache saved for that folder and the
 * recorded events. Events and files pile up for the length of a test, so projects must be
 * registered before they are requested, and counts cover all earlier installs of the same test.
 */
#include "content/search/content_download.h"

#include <gtest/gtest.h>

#include <thread>

#include "cancellation/cancellation_registry.h"
#include "content/search/provider_for_source.h"
#include "installations/content/content_cache.h"
#include "installations/content/content_folder_ops.h"
#include "installations/content/content_kind.h"
#include "net/http/sha1.h"
#include "store/content_stores.h"
#include "support/fakes/content_world.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/wait_until.h"

namespace fernwick::content::search {
namespace {

namespace fs = std::filesystem;
using test::FakeContentVersion;

// Number and bytes are derived from the arguments, so a test can work out the expected content
// itself: version("v1", "sodium.jar") has the number "v1-number" and the bytes "jar of
// sodium.jar". No sha1 is set here; tests that need a failing download put a wrong one in
// afterwards.
FakeContentVersion version(std::string id, std::string file,
                           std::vector<std::pair<std::string, std::string>> deps = {}) {
  return {.id = id,
          .version_number = id + "-number",
          .files = {{.name = file, .bytes = "jar of " + file}},
          .dependencies = std::move(deps)};
}

class ContentDownloadTest : public test::ContentWorldTest {
 protected:
  // Leaves version_id and content_type unset. Without a version the install takes the one
  // registered first in these tests, and without a content type the file lands in the mods folder.
  ContentDownloadRequest request(std::string project) {
    return {.installation_id = "inst",
            .modification_id = project,
            .modification_name = "Name of " + project,
            .game_version = "1.20.1",
            .loader = "fabric"};
  }
  // Blocks until the coroutine ends and gives the installed file name, or "error: " and the
  // exception's text. Because exceptions become strings, a test can go on to inspect the folder
  // and the events after a failed install.
  std::string outcome(std::string source, ContentDownloadRequest r) {
    try {
      return test::run_async(download_content(provider_for_source(source), std::move(r)));
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  }
  // Progress events shrink to their phase, while others keep name and raw payload, so one list
  // shows how both kinds interleave. An event mods:changed with the JSON string "inst" as payload
  // reads mods:changed "inst", quotes included.
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& e : events.events()) {
      names.push_back(e.name == "mod-download:progress" ? e.json()["phase"].get<std::string>()
                                                        : e.name + " " + e.payload);
    }
    return names;
  }
};

TEST_F(ContentDownloadTest, AnInstalledFileIsLinkedRecordedAndAnnouncedBeforeTheLastEvent) {
  // Must be set before the download, since the check below expects the file in the mods folder to
  // be the store's own blob.
  configure([](auto& c) { c.link_resources = true; });
  services.add_modrinth_project("AANobbMI", {version("v1", "sodium.jar")});
  auto r = request("AANobbMI");
  r.icon_url = "https://cdn.modrinth.com/icon.png";
  r.website_url = "https://modrinth.com/mod/sodium";
  r.author = "jellysquid";
  EXPECT_EQ(outcome("modrinth", r), "sodium.jar");
  const auto store = store::content_stores().open(store::content_stores().default_root());
  // fs::equivalent holds only when both paths lead to the same file on disk, so a separate copy
  // with equal bytes would not pass. The blob is looked up by the SHA-1 of the bytes that
  // version() derives from the file name.
  EXPECT_TRUE(fs::equivalent(
      mods() / "sodium.jar",
      store->blob_path(store::Domain::kMods, net::http::sha1_hex("jar of sodium.jar"))));
  const auto cache = installations::content::load_cache(mods(), installations::content::kMods);
  const auto& record = cache.at("sodium.jar");
  EXPECT_EQ(record.project_id, "AANobbMI");
  EXPECT_EQ(record.source, "modrinth");
  EXPECT_EQ(record.version_id, "v1");
  EXPECT_EQ(record.version, "v1-number");
  EXPECT_EQ(record.icon_url, r.icon_url);
  EXPECT_EQ(record.website_url, r.website_url);
  EXPECT_EQ(record.authors, "jellysquid");
  // Comparing the whole list pins the order and also that nothing else was sent, such as a second
  // "downloading".
  EXPECT_EQ(event_names(),
            (std::vector<std::string>{"downloading", R"(mods:changed "inst")", "done"}));
  // Both sides are compared as parsed JSON, so key order does not matter, but the null fields must
  // be present.
  EXPECT_EQ(events.payloads("mod-download:progress").back(),
            nlohmann::json::parse(
                R"({"id":"AANobbMI","name":"Name of AANobbMI","current":0,)"
                R"("total":0,"phase":"done","current_item":null,"installation_id":null})"));
}

TEST_F(ContentDownloadTest, KindsChooseTheirFolderCacheAndEvent) {
  services.add_curseforge_project("10", {version("11", "pack.zip")});
  auto r = request("10");
  r.content_type = "resourcepacks";
  EXPECT_EQ(outcome("curseforge", r), "pack.zip");
  EXPECT_TRUE(fs::exists(game_dir() / "resourcepacks" / "pack.zip"));
  EXPECT_TRUE(installations::content::load_cache(game_dir() / "resourcepacks",
                                                 installations::content::kResourcePacks)
                  .contains("pack.zip"));
  r.content_type = "shaderpacks";  // not a kind of its own: mods
  services.add_curseforge_project("20", {version("21", "shader.zip")});
  r.modification_id = "20";
  EXPECT_EQ(outcome("curseforge", r), "shader.zip");
  EXPECT_TRUE(fs::exists(mods() / "shader.zip"));
  // The two installs share one event log, so a count of one each shows that neither install
  // announced the other's kind.
  EXPECT_EQ(events.count("resourcepacks:changed"), 1u);
  EXPECT_EQ(events.count("mods:changed"), 1u);
}

TEST_F(ContentDownloadTest, FailuresAnswerTheirTextAndStillEndTheProgress) {
  EXPECT_EQ(outcome("modrinth",
                    [&] {
                      auto r = request("x");
                      r.installation_id = "nobody";
                      return r;
                    }()),
            "error: Installation not found");
  // An unknown installation fails before any progress starts, so there is no "done" either. This
  // has to be checked before the next install adds its events.
  EXPECT_TRUE(events.events().empty());

  services.add_modrinth_project("main", {version("m", "main.jar", {{"broken", "required"}})});
  auto broken = version("b", "broken.jar");
  // Forty characters is the length of a SHA-1 in hex, but this is not the digest of "jar of
  // broken.jar", so the download arrives and then fails verification.
  broken.files[0].sha1 = std::string(40, '1');
  services.add_modrinth_project("broken", {broken});
  const auto text = outcome("modrinth", request("main"));
  // The first 74 characters end inside the second "broken.jar", which pins both the dependency
  // wrapper and the inner cause while leaving the rest of the message open.
  EXPECT_EQ(text.substr(0, 74),
            "error: Failed to download dependency broken.jar: Failed to verify broken.j");
  // The main file is there, recorded and announced; the failed dependency is not.
  const auto cache = installations::content::load_cache(mods(), installations::content::kMods);
  EXPECT_TRUE(cache.contains("main.jar"));
  EXPECT_FALSE(cache.contains("broken.jar"));
  EXPECT_FALSE(fs::exists(mods() / "broken.jar"));
  EXPECT_EQ(events.count("mods:changed"), 1u);
  EXPECT_EQ(event_names().back(), "done");
}

// A picked version switches the project's file: the file of the version it had (switched off
// too) goes, its dependencies and other projects' files stay, and nothing new is pulled in.
TEST_F(ContentDownloadTest, APickedVersionReplacesTheProjectsOtherFileAndBringsNoDependency) {
  // v2 comes first and is therefore what a request without a version installs. Only v2 names a
  // dependency, so dep.jar arrives with the first install.
  services.add_modrinth_project("lith", {version("v2", "lithium-2.jar", {{"dep", "required"}}),
                                         version("v1", "lithium-1.jar")});
  services.add_modrinth_project("dep", {version("d1", "dep.jar")});
  services.add_modrinth_project("other", {version("o1", "other.jar")});
  EXPECT_EQ(outcome("modrinth", request("lith")), "lithium-2.jar");
  EXPECT_EQ(outcome("modrinth", request("other")), "other.jar");
  ASSERT_TRUE(fs::exists(mods() / "dep.jar"));
  // Switching off renames the file, so the replacement below has to find the project's old file
  // under its .disabled name.
  EXPECT_EQ(installations::content::toggle_content_file(mods(), "lithium-2.jar",
                                                        installations::content::kMods),
            "lithium-2.jar.disabled");

  auto picked = request("lith");
  picked.version_id = "v1";
  EXPECT_EQ(outcome("modrinth", picked), "lithium-1.jar");
  EXPECT_TRUE(fs::exists(mods() / "lithium-1.jar"));
  EXPECT_FALSE(fs::exists(mods() / "lithium-2.jar.disabled"));
  EXPECT_TRUE(fs::exists(mods() / "dep.jar"));
  EXPECT_TRUE(fs::exists(mods() / "other.jar"));
  const auto cache = installations::content::load_cache(mods(), installations::content::kMods);
  EXPECT_EQ(cache.at("lithium-1.jar").version_id, "v1");
  EXPECT_EQ(event_names().back(), "done");

  // A version of another project is refused, and the installed file stays.
  auto foreign = request("lith");
  // o1 exists but belongs to "other". The refusal has to come before any old file is removed, or
  // the project would be left with none.
  foreign.version_id = "o1";
  EXPECT_EQ(outcome("modrinth", foreign), "error: Version does not belong to this project");
  EXPECT_TRUE(fs::exists(mods() / "lithium-1.jar"));
  EXPECT_TRUE(fs::exists(mods() / "other.jar"));
}

// Installing a project the folder already has (the page's "install again" on a marked hit) leaves
// one file of it: two versions of one mod side by side keep the game from starting.
TEST_F(ContentDownloadTest, InstallingAProjectAgainReplacesTheFileItHad) {
  services.add_modrinth_project("lith",
                                {version("v2", "lithium-2.jar"), version("v1", "lithium-1.jar")});
  services.add_modrinth_project("other", {version("o1", "other.jar")});
  // v1 has to be picked by id, because a plain request would install v2 straight away and leave
  // nothing to replace.
  auto older = request("lith");
  older.version_id = "v1";
  EXPECT_EQ(outcome("modrinth", older), "lithium-1.jar");
  EXPECT_EQ(outcome("modrinth", request("other")), "other.jar");

  EXPECT_EQ(outcome("modrinth", request("lith")), "lithium-2.jar");
  EXPECT_TRUE(fs::exists(mods() / "lithium-2.jar"));
  EXPECT_FALSE(fs::exists(mods() / "lithium-1.jar"));
  EXPECT_TRUE(fs::exists(mods() / "other.jar"));
  const auto cache = installations::content::load_cache(mods(), installations::content::kMods);
  EXPECT_EQ(cache.at("lithium-2.jar").version_id, "v2");

  // The same version again keeps its one file.
  EXPECT_EQ(outcome("modrinth", request("lith")), "lithium-2.jar");
  // Here the old file and the new one share a name, so removing the old one must not take away the
  // file just installed.
  EXPECT_TRUE(fs::exists(mods() / "lithium-2.jar"));
}

// A newer version whose dependency fails is still the mod's one file: the install answers the
// dependency's failure with the main file in place, and the older file goes all the same.
TEST_F(ContentDownloadTest, InstalledAgainWithADependencyThatFailsTheOlderFileStillGoes) {
  auto broken = version("b", "broken.jar");
  broken.files[0].sha1 = std::string(40, '1');
  services.add_modrinth_project("broken", {broken});
  services.add_modrinth_project("lith", {version("v2", "lithium-2.jar", {{"broken", "required"}}),
                                         version("v1", "lithium-1.jar")});
  auto older = request("lith");
  older.version_id = "v1";
  EXPECT_EQ(outcome("modrinth", older), "lithium-1.jar");

  EXPECT_TRUE(
      outcome("modrinth", request("lith")).starts_with("error: Failed to download dependency"));
  EXPECT_TRUE(fs::exists(mods() / "lithium-2.jar"));
  EXPECT_FALSE(fs::exists(mods() / "lithium-1.jar"));
  EXPECT_EQ(event_names().back(), "done");
}

// Two versions of one project installed at once (two clicks, two windows) leave one file of it,
// never none: the second install waits for the first.
TEST_F(ContentDownloadTest, TwoVersionsOfOneProjectInstalledAtOnceLeaveOneOfThem) {
  services.add_modrinth_project("lith",
                                {version("v2", "lithium-2.jar"), version("v1", "lithium-1.jar")});
  // Matching on the prefix keeps anything else stored in the folder out of the count.
  const auto files_of_lith = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mods())) {
      if (entry.path().filename().string().starts_with("lithium-")) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  };
  // The folder is not emptied between rounds: round 0 starts without the project, and later rounds
  // start with the file the last one left. Swapping the order by parity lets each version go first
  // half of the time.
  for (int round = 0; round < 60; ++round) {
    auto first = request("lith");
    first.version_id = round % 2 == 0 ? "v1" : "v2";
    auto second = request("lith");
    second.version_id = round % 2 == 0 ? "v2" : "v1";
    // A context that has run out of work stays stopped until restarted, so each round gets a new
    // one. Both installs are spawned before run(), which lets them interleave on this thread
    // wherever one suspends.
    boost::asio::io_context io;
    const auto& provider = provider_for_source("modrinth");
    auto one = boost::asio::co_spawn(io, download_content(provider, std::move(first)),
                                     boost::asio::use_future);
    auto two = boost::asio::co_spawn(io, download_content(provider, std::move(second)),
                                     boost::asio::use_future);
    io.run();
    detail::BlockingInFlight::wait_until_none(std::chrono::milliseconds(200));
    // get() rethrows what its install threw, so a round where one install failed cannot pass
    // merely because one file is left.
    one.get();
    two.get();
    const auto left = files_of_lith();
    // Only the number of files is checked, not which version won. ASSERT stops at the first bad
    // round, because the next one would build on its folder.
    ASSERT_EQ(left.size(), 1u) << "round " << round << ": " << ::testing::PrintToString(left);
  }
}

TEST_F(ContentDownloadTest, CancellingMidStreamLeavesNoFile) {
  services.add_modrinth_project("slow", {version("s", "slow.jar")});
  services.server()
      .on("GET", "/files/slow/slow.jar")
      .reply(
          test::FakeResponse::text(200, "jar of slow.jar").stall_after(3, std::chrono::seconds(3)));
  std::string text;
  // outcome() blocks, so it runs on its own thread while this one cancels. text may be read only
  // after join().
  std::thread runner([&] { text = outcome("modrinth", request("slow")); });
  // Waiting until the server has seen the request makes sure the cancel meets a download under
  // way; the stalled reply keeps it open meanwhile.
  ASSERT_TRUE(
      test::wait_until([&] { return services.server().count("/files/slow/slow.jar") == 1; }));
  // The operation is cancelled by the project id, the same value the request carries as
  // modification_id.
  cancellation::cancel_operation("slow");
  runner.join();
  EXPECT_EQ(text, "error: cancelled");
  EXPECT_FALSE(fs::exists(mods() / "slow.jar"));
  EXPECT_EQ(event_names().back(), "done");
  EXPECT_EQ(events.count("mods:changed"), 0u);
  // A cancelled install must also take its entry out of the registry.
  EXPECT_FALSE(cancellation::has_active_operations());
}

}  // namespace
}  // namespace fernwick::content::search
