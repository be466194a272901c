/*
 * Runs whole modpack installs against faked Modrinth and CurseForge services and checks the result
 * in three places: the registry of installations, the folders on disk and the progress events. A
 * test publishes an archive, calls install(), which turns the coroutine's result into "ok" or the
 * text of its exception, and then reads installed_ and the files below instances(). A project has
 * to be published before it is requested, and installed_ holds the latest success, so tests that
 * install several times copy it first. The last two tests plant marker files by hand and run
 * finish_cut_off_operations over them.
 */
#include "content/modpacks/modpack_install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "content/modpacks/modpack_lock.h"
#include "content/modpacks/unfinished_operations.h"
#include "modpack_world.h"
#include "net/http/sha1.h"
#include "support/files.h"
#include "support/shared_fixtures.h"
#include "support/zip_builder.h"

namespace fernwick::content::modpacks {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class ModpackInstallTest : public ModpackWorldTest {
 protected:
  // The project has this one version, so a request that names no version can resolve to nothing
  // but v2.
  void publish_modrinth_pack(const std::string& archive_bytes) {
    services.add_modrinth_project("pack1", {pack_version("v2", "2.0.0", archive_bytes)});
  }
  // Leaves version_id unset, so the installer picks the version; a test that wants a certain one
  // sets the field afterwards.
  InstallModpackRequest request(std::string source = "modrinth", std::string id = "pack1") {
    return {.source = std::move(source), .modpack_id = std::move(id), .modpack_name = "Real Pack"};
  }
  // Both members are assigned after the coroutine has returned, so after a failure they still hold
  // the values of the last success. Read them only when the answer was "ok".
  std::string install(InstallModpackRequest r) {
    try {
      auto outcome =
          fernwick::test::run_async(install_modpack_impl(std::move(r), cancel_.token(), context()));
      installed_ = std::move(outcome.installation);
      skipped_ = std::move(outcome.skipped_files);
      return "ok";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::size_t installation_count() { return service_.snapshot()->installations.size(); }
  // Folds neighbouring repeats into one, because a phase sends an event per step: installing_mods
  // at 0/8, 1/8 and 2/8 gives a single entry. A phase that came back after another one would show
  // up twice.
  std::vector<std::string> phases() const {
    std::vector<std::string> seen;
    for (const auto& p : events.payloads("mod-download:progress")) {
      const auto phase = p["phase"].get<std::string>();
      if (seen.empty() || seen.back() != phase) seen.push_back(phase);
    }
    return seen;
  }

  std::optional<installations::registry::Installation> installed_;
  std::vector<SkippedPackFile> skipped_;
};

TEST_F(ModpackInstallTest, RealShapedMrpackInstallsLinkedWithOverridesInOrderAndLockFile) {
  FW_REQUIRE_SHARED_FIXTURE(fixture, "modrinth/modrinth.index.json");
  // Two paths collide on purpose: config/sodium.json lies in both override folders, so the order
  // of the folders decides its text, and the no-telemetry jar is expected with the override's
  // bytes, so overrides must be written after the downloaded mods.
  publish_modrinth_pack(
      zip_of({{"modrinth.index.json", fernwick::test::real_shaped_index(fixture).dump()},
              {"overrides/options.txt", "from overrides"},
              {"overrides/config/sodium.json", "from overrides"},
              {"client-overrides/config/sodium.json", "from client-overrides"},
              {"overrides/mods/no-telemetry-1.7.0.jar", "patched by the pack"}}));
  ASSERT_EQ(install(request()), "ok");

  ASSERT_TRUE(installed_->linked_modpack);
  EXPECT_EQ(installed_->linked_modpack->version_id, "v2");
  EXPECT_EQ(installed_->linked_modpack->version_number, "2.0.0");
  EXPECT_EQ(installed_->version, "1.20.2");
  ASSERT_TRUE(installed_->modloader);
  EXPECT_EQ(installed_->modloader->version, "0.14.24");

  const auto game = instances() / installed_->id;
  const auto files = files_below(game);
  // The expected bytes are built from the project and version ids, so a jar fetched for another
  // project or version would not match.
  EXPECT_EQ(files.at("mods/fabric-api-0.90.7+1.20.2.jar"), mod_bytes("P7dR8mSH", "FhOnpSMY"));
  EXPECT_EQ(files.at("mods/no-telemetry-1.7.0.jar"), "patched by the pack");
  EXPECT_EQ(files.at("config/sodium.json"), "from client-overrides");
  EXPECT_EQ(files.at("options.txt"), "from overrides");

  const auto lock = read_modpack_lock(game);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->version_id, "v2");
  EXPECT_EQ(lock->files.size(), 8U);
  // Looked up by position, so this also pins the order of the lock's entries.
  EXPECT_EQ(lock->files[3].path, "mods/fabric-api-0.90.7+1.20.2.jar");
  EXPECT_EQ(lock->files[3].project_id, "P7dR8mSH");

  EXPECT_THAT(phases(), ElementsAre("downloading_pack", "installing_mods", "done"));
}

TEST_F(ModpackInstallTest, FailingFileRemovesTheNewInstallationAndStillSendsDone) {
  FW_REQUIRE_SHARED_FIXTURE(fixture, "modrinth/modrinth.index.json");
  auto index = fernwick::test::real_shaped_index(fixture);
  index["files"][5]["hashes"]["sha1"] = std::string(40, '0');  // a mirror that serves other bytes
  publish_modrinth_pack(
      zip_of({{"modrinth.index.json", index.dump()}, {"overrides/options.txt", "x"}}));
  // The message names the file by its path in the index; the cause after the colon is left open
  // here.
  EXPECT_THAT(
      install(request()),
      StartsWith("Failed to download modpack file mods/modernfix-fabric-5.9.2+mc1.20.2.jar: "));
  // The registry and the disk are checked apart, since a clean-up could drop the record and forget
  // the folder, or the other way round.
  EXPECT_EQ(installation_count(), 0U);
  EXPECT_THAT(files_below(instances()), IsEmpty());
  // A listener that waits for "done" would go on showing the install as running if a failure ended
  // without it.
  EXPECT_EQ(phases().back(), "done");
  EXPECT_EQ(events.payloads("mod-download:progress").back()["phase"], "done");
}

TEST_F(ModpackInstallTest, HostilePacksLeaveNoInstallationAndNothingOutside) {
  FW_REQUIRE_SHARED_FIXTURE(fixture, "modrinth/modrinth.index.json");
  // Four ways out of the game folder: climbing with "..", an absolute path, a drive letter, and
  // backslashes as separators. The message has to quote the path as the pack spelled it.
  for (const auto& path : {"../../x", "/etc/x", "C:/x", "mods\\..\\..\\x"}) {
    auto index = fernwick::test::real_shaped_index(fixture);
    index["files"][0]["path"] = path;
    // Declares the same project again in each round. The error names the current round's path, so
    // the new archive has taken the place of the previous one.
    services.add_modrinth_project(
        "bad",
        {FakeContentVersion{
            .id = "b",
            .files = {FakeContentFile{.name = "bad.mrpack",
                                      .bytes = zip_of({{"modrinth.index.json", index.dump()}})}}}});
    EXPECT_EQ(install(request("modrinth", "bad")), std::string("Invalid path in modpack: ") + path);
  }
  // From here the index is a good one and the climbing path sits in an override entry, which is a
  // separate check from the one on the index's files.
  auto index = fernwick::test::real_shaped_index(fixture);
  services.add_modrinth_project(
      "bad", {FakeContentVersion{
                 .id = "b",
                 .files = {FakeContentFile{.name = "bad.mrpack",
                                           .bytes = zip_of({{"modrinth.index.json", index.dump()},
                                                            {"overrides/../../x", "evil"}})}}}});
  EXPECT_THAT(install(request("modrinth", "bad")), StartsWith("Invalid path in modpack: "));
  // An index of 40 << 20 = 41943040 spaces packs down to very little, so the limit has to apply to
  // the unpacked size.
  services.add_modrinth_project(
      "bad", {FakeContentVersion{
                 .id = "b",
                 .files = {FakeContentFile{
                     .name = "bad.mrpack",
                     .bytes = zip_of({{"modrinth.index.json", std::string(40 << 20, ' ')}})}}}});
  EXPECT_THAT(install(request("modrinth", "bad")), HasSubstr("larger than"));

  EXPECT_EQ(installation_count(), 0U);
  EXPECT_THAT(files_below(instances()), IsEmpty());
  // A game folder is home()/packs/<id>, so "../../x" taken from there would land exactly on
  // home()/x. The backslash variant starts in mods and would end in packs/x, which the check on
  // instances() covers.
  EXPECT_FALSE(fs::exists(home() / "x"));
}

TEST_F(ModpackInstallTest, UnknownVersionIdFailsInsteadOfInstallingAnother) {
  // The smallest index that installs: no files to fetch and no loader, just the Minecraft version.
  publish_modrinth_pack(zip_of({{"modrinth.index.json",
                                 R"({"formatVersion":1,"name":"p","files":[],
                                     "dependencies":{"minecraft":"1.20.1"}})"}}));
  auto r = request();
  r.version_id = "nope";
  EXPECT_EQ(install(r), "Version nope not found");
  EXPECT_EQ(installation_count(), 0U);
  // install() takes its request by value, so r is unchanged by the failed call and the same
  // request now succeeds with just the version id corrected.
  r.version_id = "v2";
  EXPECT_EQ(install(r), "ok");
  // The name comes from the request; the index calls itself "p".
  EXPECT_EQ(installed_->name, "Real Pack");
}

TEST_F(ModpackInstallTest, CurseForgePackInstallsAndRefusesAFileNameThatClimbs) {
  FW_REQUIRE_SHARED_FIXTURE(manifest, "curseforge/modpack_manifest.json");
  services.add_curseforge_project(
      "285109", {FakeContentVersion{
                    .id = "4242",
                    .version_number = "RLCraft v2.8.1",
                    .files = {FakeContentFile{
                        .name = "RLCraft.zip",
                        .bytes = zip_of({{"manifest.json", fernwick::test::read_file(manifest)},
                                         {"overrides/config/rl.cfg", "cfg"}})}}}});
  // Shared with the handler below, so that changing the string later changes the next answer of
  // the API without registering the route again.
  auto file_name = std::make_shared<std::string>("Baubles-1.12-1.5.2.jar");
  // Answers with "cf " and the last segment of the path: /files/cf/2803400 gives "cf 2803400". The
  // handler below computes length and hash from the same text, so the two must stay in step.
  services.server()
      .on("GET", "/files/cf/*")
      .reply_with([](const fernwick::test::RecordedRequest& r) {
        return FakeResponse::text(200, "cf " + r.path.substr(r.path.rfind('/') + 1));
      });
  services.server()
      .on("POST", "/curseforge/v1/mods/files")
      .reply_with([&, file_name](const fernwick::test::RecordedRequest&) {
        // One file entry as the CurseForge API returns it; algo 1 marks the hash as SHA-1, which
        // is what sha1_hex computes.
        auto file = [&](std::int64_t id, const std::string& name) {
          const auto bytes = "cf " + std::to_string(id);
          return nlohmann::json{
              {"id", id},
              {"fileName", name},
              {"downloadUrl", services.server().url("/files/cf/" + std::to_string(id))},
              {"fileLength", bytes.size()},
              {"releaseType", 1},
              {"gameVersions", {"1.12.2"}},
              {"dependencies", nlohmann::json::array()},
              {"hashes", {{{"value", net::http::sha1_hex(bytes)}, {"algo", 1}}}}};
        };
        return FakeResponse::json(
            nlohmann::json{{"data", {file(2803400, *file_name), file(2520544, "jei.jar")}}}.dump());
      });
  ASSERT_EQ(install(request("curseforge", "285109")), "ok");
  const auto game = instances() / installed_->id;
  EXPECT_EQ(fernwick::test::read_file(game / "mods" / "Baubles-1.12-1.5.2.jar"), "cf 2803400");
  EXPECT_EQ(fernwick::test::read_file(game / "config" / "rl.cfg"), "cfg");
  EXPECT_EQ(installed_->modloader->version, "14.23.5.2838");
  EXPECT_EQ(installed_->linked_modpack->version_id, "4242");

  *file_name = "../options.txt";
  EXPECT_EQ(install(request("curseforge", "285109")), "Invalid path in modpack: ../options.txt");
  // The one left is the first, successful install; the refused one must leave no record beside it.
  EXPECT_EQ(installation_count(), 1U);
  EXPECT_FALSE(fs::exists(instances() / "options.txt"));
}

TEST_F(ModpackInstallTest, OnlyWhatInstallsOfAnotherRunLeftUnderWayIsRemoved) {
  publish_modrinth_pack(zip_of({{"modrinth.index.json",
                                 R"({"formatVersion":1,"name":"p","files":[],
                                     "dependencies":{"minecraft":"1.20.1"}})"}}));
  ASSERT_EQ(install(request()), "ok");
  const auto finished = *installed_;
  EXPECT_FALSE(fs::exists(instances() / finished.id / kInstallingMarkerName));
  ASSERT_EQ(install(request()), "ok");
  const auto cut_off = *installed_;
  // Puts the finished install back into the state of one that was cut off. The marker's text is
  // not what this process writes, and that difference decides between removing and keeping.
  fernwick::test::write_file(instances() / cut_off.id / kInstallingMarkerName, "an earlier run");
  ASSERT_EQ(install(request()), "ok");
  const auto under_way = *installed_;
  // Same marker name as above, but written by the running process, so the clean-up has to take
  // this install for one still in progress.
  mark_install_under_way(instances() / under_way.id);
  // Folders no installation names: one an earlier run had moved into place before it was killed,
  // one of this run's about to be named, a player's own, and a link to a marked folder elsewhere.
  fernwick::test::write_file(instances() / "killed" / kInstallingMarkerName, "an earlier run");
  mark_install_under_way(instances() / "moving");
  fernwick::test::write_file(instances() / "own" / "notes.txt", "mine");
  fernwick::test::write_file(home() / "elsewhere" / kInstallingMarkerName, "an earlier run");
  fs::create_directory_symlink(home() / "elsewhere", instances() / "linked");

  fernwick::test::run_async(finish_cut_off_operations(context()));
  EXPECT_TRUE(service_.find(finished.id));
  EXPECT_TRUE(service_.find(under_way.id));
  EXPECT_FALSE(service_.find(cut_off.id));
  EXPECT_FALSE(fs::exists(instances() / cut_off.id));
  EXPECT_FALSE(fs::exists(instances() / "killed"));
  EXPECT_TRUE(fs::exists(instances() / "moving" / kInstallingMarkerName));
  EXPECT_TRUE(fs::exists(instances() / "own" / "notes.txt"));
  // Following the link and deleting what lies behind it would destroy a folder outside
  // instances(), so both the target and the link itself have to survive.
  EXPECT_TRUE(fs::exists(home() / "elsewhere" / kInstallingMarkerName));
  EXPECT_TRUE(fs::is_symlink(instances() / "linked"));
}

// What a player's disk may hold under a mark's name: a pipe or a folder is no mark, is never
// opened as a file (a pipe would wait for a writer for good) and holds up no other installation.
TEST_F(ModpackInstallTest, MarksThatAreNoFilesAreLeftAloneAndHoldUpNothing) {
  publish_modrinth_pack(zip_of({{"modrinth.index.json",
                                 R"({"formatVersion":1,"name":"p","files":[],
                                     "dependencies":{"minecraft":"1.20.1"}})"}}));
  std::vector<std::string> kept;
  // Two installs per marker name, one with a pipe and one with a folder in its place, which makes
  // four that must be kept.
  for (const auto marker : {kInstallingMarkerName, kUpdatingMarkerName}) {
    ASSERT_EQ(install(request()), "ok");
    kept.push_back(installed_->id);
    ASSERT_EQ(::mkfifo((instances() / installed_->id / marker).c_str(), 0600), 0);
    ASSERT_EQ(install(request()), "ok");
    kept.push_back(installed_->id);
    fs::create_directory(instances() / installed_->id / marker);
  }
  // A real leftover among the four odd ones: its removal shows that the clean-up got past them
  // instead of stopping at the first.
  ASSERT_EQ(install(request()), "ok");
  const auto cut_off = *installed_;
  fernwick::test::write_file(instances() / cut_off.id / kInstallingMarkerName, "an earlier run");

  fernwick::test::run_async(finish_cut_off_operations(context()));
  for (const auto& id : kept) EXPECT_TRUE(service_.find(id)) << id;
  EXPECT_FALSE(service_.find(cut_off.id));
}

}  // namespace
}  // namespace fernwick::content::modpacks
