// Modpack installs and updates of the built launcher, headless in a temporary home, through the
// page bridge: Modrinth, its CDN and CurseForge played by one loopback fake.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "net/http/sha1.h"
#include "support/fakes/content_services.h"
#include "support/fakes/modpack_files.h"
#include "support/files.h"
#include "support/launcher_events.h"
#include "support/launcher_process.h"
#include "support/shared_fixtures.h"
#include "support/zip_builder.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path home() { return fs::path(std::getenv("HOME")); }
fs::path data_dir() { return home() / ".fernwick"; }
fs::path installations_dir() { return data_dir() / "installations"; }

/// The SHA-1 of every file below the folder, by relative path; nothing while the launcher moves
/// files under the walk.
std::map<std::string, std::string> hashes_below(const fs::path& folder) {
  std::map<std::string, std::string> hashes;
  try {
    for (const auto& [path, bytes] : files_below(folder)) hashes[path] = net::http::sha1_hex(bytes);
  } catch (const std::exception&) {
    return {};
  }
  return hashes;
}

/// The installation folders (the store's own folder left out).
std::vector<std::string> installation_folders() {
  std::vector<std::string> names;
  if (!fs::exists(installations_dir())) return names;
  for (const auto& entry : fs::directory_iterator(installations_dir())) {
    const auto name = entry.path().filename().string();
    if (!name.starts_with(".")) names.push_back(name);
  }
  return names;
}

class ModpacksE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serve_pack_mods(services_);
    write_file(data_dir() / "common.json",
               json{{"link_resources", true},
                    {"network_settings",
                     {{"modrinth_base_url", services_.modrinth_base()},
                      {"curseforge_base_url", services_.curseforge_base()},
                      {"modrinth_cdn_base_url", ""},
                      {"curseforge_cdn_base_url", ""}}}}
                   .dump());
  }

  // The launcher once it announced its start, with the page's event socket open.
  void start() {
    launcher_ = std::make_unique<LauncherProcess>(
        std::vector<std::string>{},
        LauncherProcess::Environment{
            {"FERNWICK_IP_INFO_URL", services_.ip_info_base()},
            // The fake's CDN first: the first pair of an origin wins.
            {"FERNWICK_HOST_MAP",
             services_.cdn_host_map() + ";" + LauncherProcess::offline_host_map()}});
    events_ = std::make_unique<LauncherEvents>(*launcher_);
    const auto client = launcher_->client();
    ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                           "launcher:start"));
  }

  /// The answer of a command: the JSON it answered, or the error text it answered.
  json call(const std::string& name, const json& args) {
    const auto reply = launcher_->client().call(name, args.dump());
    return json::parse(reply.body);
  }

  /// The bytes of a ZIP with these entries.
  static std::string zip_of(const std::vector<ZipMember>& members) {
    const auto path = home() / "made.zip";
    write_zip(path, members);
    auto bytes = read_file(path);
    fs::remove(path);
    return bytes;
  }

  /// The progress of one operation as "phase current/total", once its "done" came. Byte
  /// progress of the pack archive comes at most every 100 ms, so its repeats are folded.
  std::vector<std::string> progress_of(const std::string& id) {
    const auto seen = [&] {
      std::vector<std::string> lines;
      for (const auto& p : events_->payloads("mod-download:progress")) {
        if (p.at("id") != id) continue;
        const std::string phase = p.at("phase");
        if (phase == "downloading_pack" && !lines.empty() &&
            lines.back().starts_with("downloading_pack "))
          continue;
        lines.push_back(phase + " " + std::to_string(p.at("current").get<std::uint64_t>()) + "/" +
                        std::to_string(p.at("total").get<std::uint64_t>()));
      }
      return lines;
    };
    eventually([&] { return !seen().empty() && seen().back().starts_with("done"); },
               "the operation's done");
    return seen();
  }

  static std::vector<std::string> installing(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i <= count; ++i)
      lines.push_back("installing_mods " + std::to_string(i) + "/" + std::to_string(count));
    return lines;
  }

  static std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  TempHome home_;
  FakeContentServices services_;
  std::unique_ptr<LauncherProcess> launcher_;
  std::unique_ptr<LauncherEvents> events_;
};

TEST_F(ModpacksE2eTest, RealShapedPacksOfBothSourcesInstallLinkedWithLockOverridesAndEvents) {
  FW_REQUIRE_SHARED_FIXTURE(index_file, "modrinth/modrinth.index.json");
  FW_REQUIRE_SHARED_FIXTURE(manifest, "curseforge/modpack_manifest.json");
  const auto mrpack = zip_of({{"modrinth.index.json", real_shaped_index(index_file).dump()},
                              {"overrides/options.txt", "from overrides"},
                              {"overrides/config/sodium.json", "from overrides"},
                              {"client-overrides/config/sodium.json", "from client-overrides"},
                              {"overrides/mods/no-telemetry-1.7.0.jar", "patched by the pack"}});
  services_.add_modrinth_project("pack1", {pack_version("v2", "2.0.0", mrpack)});
  const auto cf_mod = [](std::string id, std::string name) {
    return FakeContentVersion{.id = std::move(id),
                              .version_number = name,
                              .files = {{.name = name, .bytes = "cf " + name}},
                              .game_versions = {"1.12.2"},
                              .loaders = {"forge"}};
  };
  services_.add_curseforge_project("238222", {cf_mod("2803400", "jei_1.12.2.jar")});
  services_.add_curseforge_project("235729", {cf_mod("2520544", "Baubles-1.12.jar")});
  const auto cf_pack = zip_of({{"manifest.json", read_file(manifest)},
                               {"overrides/config/rl.cfg", "cfg"},
                               {"overrides/mods/jei_1.12.2.jar", "patched jei"}});
  services_.add_curseforge_project(
      "285109", {FakeContentVersion{.id = "4242",
                                    .version_number = "RLCraft v2.8.1",
                                    .files = {{.name = "RLCraft.zip", .bytes = cf_pack}},
                                    .game_versions = {"1.12.2"},
                                    .loaders = {"forge"}}});
  start();

  const auto installed =
      call("install_modpack",
           {{"source", "modrinth"}, {"modpackId", "pack1"}, {"modpackName", "Real Pack"}});
  ASSERT_TRUE(installed.is_object()) << installed;
  EXPECT_EQ(installed.at("version"), "1.20.2");
  EXPECT_EQ(installed.at("modloader").at("version"), "0.14.24");
  EXPECT_EQ(installed.at("linked_modpack").at("project_id"), "pack1");
  EXPECT_EQ(installed.at("linked_modpack").at("version_id"), "v2");
  const auto game = installations_dir() / installed.at("id").get<std::string>();
  const auto files = files_below(game);
  EXPECT_EQ(files.at("mods/fabric-api-0.90.7+1.20.2.jar"), mod_bytes("P7dR8mSH", "FhOnpSMY"));
  EXPECT_EQ(files.at("mods/no-telemetry-1.7.0.jar"), "patched by the pack");
  EXPECT_EQ(files.at("config/sodium.json"), "from client-overrides");
  EXPECT_EQ(files.at("options.txt"), "from overrides");
  // Pack mods come from the store: the blob and the game's file are one.
  EXPECT_EQ(fs::hard_link_count(game / "mods" / "fabric-api-0.90.7+1.20.2.jar"), 2u);
  const auto lock = json::parse(files.at(".fernwick-modpack.json"));
  EXPECT_EQ(lock.at("version_id"), "v2");
  EXPECT_EQ(lock.at("version_number"), "2.0.0");
  EXPECT_EQ(lock.at("files").size(), 8u);
  EXPECT_EQ(progress_of("pack1"), joined({{"downloading_pack 0/" + std::to_string(mrpack.size())},
                                          installing(8),
                                          {"done 0/0"}}));

  const auto cf =
      call("install_modpack",
           {{"source", "curseforge"}, {"modpackId", "285109"}, {"modpackName", "RLCraft"}});
  ASSERT_TRUE(cf.is_object()) << cf;
  EXPECT_EQ(cf.at("version"), "1.12.2");
  EXPECT_EQ(cf.at("modloader").at("version"), "14.23.5.2838");
  EXPECT_EQ(cf.at("linked_modpack").at("version_id"), "4242");
  const auto cf_game = installations_dir() / cf.at("id").get<std::string>();
  EXPECT_EQ(read_file(cf_game / "mods" / "Baubles-1.12.jar"), "cf Baubles-1.12.jar");
  EXPECT_EQ(read_file(cf_game / "mods" / "jei_1.12.2.jar"), "patched jei");
  EXPECT_EQ(read_file(cf_game / "config" / "rl.cfg"), "cfg");
  EXPECT_EQ(json::parse(read_file(cf_game / ".fernwick-modpack.json")).at("version_id"), "4242");
  EXPECT_EQ(progress_of("285109"), joined({{"downloading_pack 0/" + std::to_string(cf_pack.size())},
                                           installing(2),
                                           {"done 0/0"}}));

  const auto all = call("get_all_installations", json::object());
  EXPECT_EQ(all.size(), 2u) << all;
}

TEST_F(ModpacksE2eTest, AFailingFileRemovesTheNewInstallationAndStillSendsOneDone) {
  FW_REQUIRE_SHARED_FIXTURE(index_file, "modrinth/modrinth.index.json");
  auto index = real_shaped_index(index_file);
  index["files"][5]["hashes"]["sha1"] = std::string(40, '0');  // a mirror that serves other bytes
  services_.add_modrinth_project("pack1",
                                 {pack_version("v2", "2.0.0",
                                               zip_of({{"modrinth.index.json", index.dump()},
                                                       {"overrides/options.txt", "x"}}))});
  start();

  const auto answer =
      call("install_modpack",
           {{"source", "modrinth"}, {"modpackId", "pack1"}, {"modpackName", "Real Pack"}});
  ASSERT_TRUE(answer.is_string()) << answer;
  EXPECT_TRUE(answer.get<std::string>().starts_with(
      "Failed to download modpack file mods/modernfix-fabric-5.9.2+mc1.20.2.jar: "))
      << answer;
  const auto progress = progress_of("pack1");
  EXPECT_EQ(std::ranges::count_if(progress, [](const auto& l) { return l.starts_with("done"); }),
            1);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "done 0/0");
  EXPECT_EQ(call("get_all_installations", json::object()), json::array());
  EXPECT_TRUE(installation_folders().empty());
  EXPECT_FALSE(fs::exists(data_dir() / "staging" / "pack1"));
}

TEST_F(ModpacksE2eTest, AnInstallKilledHalfWayIsGoneOnceTheLauncherStartsAgain) {
  services_.add_modrinth_project(
      "pack1",
      {pack_version("v1", "1.0.0",
                    zip_of({{"modrinth.index.json", index_of({{"AANobbMI", "s1", "sodium-1.jar"},
                                                              {"gvQqBUqZ", "l1", "lithium-1.jar"}})
                                                        .dump()}}))});
  const std::string stalled = "/cdn/data/gvQqBUqZ/versions/l1/lithium-1.jar";
  services_.server()
      .on("GET", stalled)
      .reply(FakeResponse::text(200, mod_bytes("gvQqBUqZ", "l1")).after(std::chrono::seconds(30)));
  start();
  std::thread caller([client = launcher_->client()] {
    try {
      client.call("install_modpack",
                  R"({"source":"modrinth","modpackId":"pack1","modpackName":"P"})");
    } catch (const std::exception&) {
      // the launcher was killed before it answered
    }
  });
  ASSERT_TRUE(
      eventually([&] { return services_.server().count(stalled) > 0; }, "the stalled download"));
  launcher_->kill_now();
  caller.join();
  ASSERT_EQ(installation_folders().size(), 1u);  // what the kill left

  fs::remove(LauncherProcess::bridge_file());  // the killed launcher's, not the next one's
  start();
  EXPECT_TRUE(eventually([] { return installation_folders().empty(); },
                         "the unfinished installation's removal"));
  EXPECT_EQ(call("get_all_installations", json::object()), json::array());
}

class ModpackUpdateE2eTest : public ModpacksE2eTest {
 protected:
  void SetUp() override {
    ModpacksE2eTest::SetUp();
    // Version 1: sodium and lithium; version 2: sodium updated, lithium gone, iris and three
    // more new.
    const auto v1 =
        zip_of({{"modrinth.index.json",
                 index_of({{"AANobbMI", "s1", "sodium-1.jar"}, {"gvQqBUqZ", "l1", "lithium-1.jar"}})
                     .dump()},
                {"overrides/config/pack.toml", "v1 config"}});
    const auto v2 = zip_of({{"modrinth.index.json", index_of({{"AANobbMI", "s2", "sodium-2.jar"},
                                                              {"aaaaaaaa", "a2", "a-2.jar"},
                                                              {"bbbbbbbb", "b2", "b-2.jar"},
                                                              {"YL57xq9U", "i2", "iris-2.jar"},
                                                              {"cccccccc", "c2", "c-2.jar"}})
                                                        .dump()},
                            {"overrides/config/pack.toml", "v2 config"}});
    v2_size_ = v2.size();
    services_.add_modrinth_project(
        "pack1", {pack_version("v1", "1.0.0", v1), pack_version("v2", "2.0.0", v2)});
    start();
    const auto installed = call("install_modpack", {{"source", "modrinth"},
                                                    {"modpackId", "pack1"},
                                                    {"modpackName", "Pack"},
                                                    {"versionId", "v1"}});
    ASSERT_TRUE(installed.is_object()) << installed;
    id_ = installed.at("id");
    game_ = installations_dir() / id_;
    // The player's own files beside the pack.
    write_file(game_ / "saves" / "World" / "level.dat", "my world");
    write_file(game_ / "saves" / "World" / "region" / "r.0.0.mca", "chunks");
    write_file(game_ / "options.txt", "fov:90");
    write_file(game_ / "mods" / "my-own-mod.jar", "mine");
    progress_of("pack1");
    events_->clear();
  }

  std::size_t archive_downloads(const std::string& number) {
    return services_.server().count("/files/pack1/pack-" + number + ".mrpack");
  }

  std::string id_;
  fs::path game_;
  std::size_t v2_size_ = 0;
};

TEST_F(ModpackUpdateE2eTest, PlanThenApplyReusesTheStagedArchiveAndKeepsThePlayersChoices) {
  // The player disabled sodium and dropped a jar of their own under iris's future name.
  fs::rename(game_ / "mods" / "sodium-1.jar", game_ / "mods" / "sodium-1.jar.disabled");
  write_file(game_ / "mods" / "iris-2.jar", "the player's iris");

  const auto plan = call("plan_modpack_update", {{"id", id_}, {"versionId", "v2"}});
  ASSERT_TRUE(plan.is_object()) << plan;
  EXPECT_EQ(plan.at("target_version_id"), "v2");
  EXPECT_EQ(plan.at("added").size(), 4u);
  EXPECT_EQ(plan.at("removed").size(), 1u);
  EXPECT_EQ(archive_downloads("2.0.0"), 1u);
  EXPECT_EQ(progress_of(id_), (std::vector<std::string>{
                                  "downloading_pack 0/" + std::to_string(v2_size_), "done 0/0"}));
  events_->clear();

  const auto updated =
      call("apply_modpack_update", {{"id", id_}, {"versionId", "v2"}, {"backupSaves", false}});
  ASSERT_TRUE(updated.is_object()) << updated;
  EXPECT_EQ(updated.at("linked_modpack").at("version_id"), "v2");
  EXPECT_EQ(archive_downloads("2.0.0"), 1u);  // the staged archive served the update
  const auto files = files_below(game_);
  EXPECT_EQ(files.at("mods/sodium-2.jar.disabled"), mod_bytes("AANobbMI", "s2"));
  EXPECT_FALSE(files.contains("mods/sodium-2.jar"));
  EXPECT_FALSE(files.contains("mods/lithium-1.jar"));
  EXPECT_EQ(files.at("mods/iris-2.jar"), mod_bytes("YL57xq9U", "i2"));
  EXPECT_EQ(files.at("mods/my-own-mod.jar"), "mine");
  EXPECT_EQ(files.at("saves/World/level.dat"), "my world");
  EXPECT_EQ(files.at("config/pack.toml"), "v2 config");
  EXPECT_EQ(json::parse(files.at(".fernwick-modpack.json")).at("version_id"), "v2");
  EXPECT_FALSE(files.contains(".fernwick-modpack-updating"));
  std::size_t irises_kept = 0;
  for (const auto& [path, bytes] : files) {
    irises_kept += path.starts_with(".fernwick-user-backup/") && path.ends_with("/iris-2.jar") &&
                   bytes == "the player's iris";
  }
  EXPECT_EQ(irises_kept, 1u);
  EXPECT_FALSE(fs::exists(data_dir() / "staging" / id_));
  EXPECT_EQ(progress_of(id_), joined({{"backing_up 0/0"}, installing(5), {"done 0/0"}}));
}

TEST_F(ModpackUpdateE2eTest, ReinstallPutsThePackBackAndAnswersForAnUnlinkedInstallation) {
  fs::remove(game_ / "mods" / "lithium-1.jar");
  write_file(game_ / "config" / "pack.toml", "edited");

  const auto reinstalled = call("reinstall_modpack", {{"id", id_}, {"versionId", "v1"}});
  ASSERT_TRUE(reinstalled.is_object()) << reinstalled;
  EXPECT_EQ(reinstalled.at("linked_modpack").at("version_id"), "v1");
  const auto files = files_below(game_);
  EXPECT_EQ(files.at("mods/lithium-1.jar"), mod_bytes("gvQqBUqZ", "l1"));
  EXPECT_EQ(files.at("config/pack.toml"), "v1 config");
  EXPECT_EQ(files.at("saves/World/level.dat"), "my world");
  EXPECT_EQ(files.at("mods/my-own-mod.jar"), "mine");

  ASSERT_EQ(launcher_->client().call("unlink_modpack", json{{"id", id_}}.dump()).status, 200);
  const auto unlinked = call("reinstall_modpack", {{"id", id_}, {"versionId", "v1"}});
  ASSERT_TRUE(unlinked.is_string()) << unlinked;
  EXPECT_NE(unlinked.get<std::string>().find("Installation is not linked to a modpack"),
            std::string::npos)
      << unlinked;
  EXPECT_EQ(launcher_->client().call("has_launcher_start").body, "true");
}

TEST_F(ModpackUpdateE2eTest, A404HalfWayRollsBackToTheSameTreeSavesIncluded) {
  const auto before = hashes_below(game_);
  services_.server().on("GET", "/cdn/data/YL57xq9U/*").reply(FakeResponse::status_only(404));

  const auto answer =
      call("apply_modpack_update", {{"id", id_}, {"versionId", "v2"}, {"backupSaves", false}});
  ASSERT_TRUE(answer.is_string()) << answer;
  EXPECT_TRUE(answer.get<std::string>().starts_with(
      "modpack.update.rolledBack|Failed to download modpack file mods/iris-2.jar: "))
      << answer;
  EXPECT_EQ(hashes_below(game_), before);
  const auto record = call("get_installation", {{"id", id_}});
  EXPECT_EQ(record.at("linked_modpack").at("version_id"), "v1");
  const auto progress = progress_of(id_);
  EXPECT_EQ(std::ranges::count_if(progress, [](const auto& l) { return l.starts_with("done"); }),
            1);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "done 0/0");
  EXPECT_NE(std::ranges::find(progress, "rolling_back 0/0"), progress.end());
}

TEST_F(ModpackUpdateE2eTest, AnUpdateKilledHalfWayIsRolledBackOnceTheLauncherStartsAgain) {
  const auto before = hashes_below(game_);
  const std::string stalled = "/cdn/data/YL57xq9U/versions/i2/iris-2.jar";
  services_.server()
      .on("GET", stalled)
      .reply(FakeResponse::text(200, mod_bytes("YL57xq9U", "i2")).after(std::chrono::seconds(30)));
  std::thread caller([client = launcher_->client(), id = id_] {
    try {
      client.call("apply_modpack_update",
                  json{{"id", id}, {"versionId", "v2"}, {"backupSaves", false}}.dump());
    } catch (const std::exception&) {
      // the launcher was killed before it answered
    }
  });
  ASSERT_TRUE(
      eventually([&] { return services_.server().count(stalled) > 0; }, "the stalled download"));
  launcher_->kill_now();
  caller.join();
  ASSERT_NE(hashes_below(game_), before);  // the kill left the update half-made

  fs::remove(LauncherProcess::bridge_file());
  start();
  EXPECT_TRUE(eventually([&] { return hashes_below(game_) == before; },
                         "the game folder as it was before the update"));
  EXPECT_EQ(call("get_installation", {{"id", id_}}).at("linked_modpack").at("version_id"), "v1");
}

}  // namespace
}  // namespace fernwick::test
