// Modpack installs and updates of the built launcher, headless in a temporary home, through the
// page bridge: Modrinth, its CDN and CurseForge played by one loopback fake.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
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
    write_file(data_dir() / "common.json", services_.settings_file(true).dump());
  }

  // The launcher once it announced its start, with the page's event socket open.
  void start(const LauncherProcess::Environment& extra = {}) {
    LauncherProcess::Environment env =
        services_.launcher_environment(LauncherProcess::offline_host_map());
    env.insert(env.end(), extra.begin(), extra.end());
    launcher_ = std::make_unique<LauncherProcess>(std::vector<std::string>{}, env);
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
        if (!p.at("current_item").is_null()) continue;  // a file's start: see started_files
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

  /// The files whose start the operation announced, in order.
  std::vector<std::string> started_files(const std::string& id) {
    std::vector<std::string> files;
    for (const auto& p : events_->payloads("mod-download:progress")) {
      if (p.at("id") == id && !p.at("current_item").is_null())
        files.push_back(p.at("current_item").get<std::string>());
    }
    return files;
  }

  /// The requests the fake CDN and download paths received so far.
  std::size_t downloads() {
    std::size_t count = 0;
    for (const auto& r : services_.server().requests())
      count += r.path.starts_with("/cdn/") || r.path.starts_with("/files/");
    return count;
  }

  /// The installation's mods listing as the page gets it: file name to its source and project
  /// ("-" for none).
  std::map<std::string, std::string> listed_sources(const std::string& id) {
    std::map<std::string, std::string> sources;
    const auto mods = call("get_installation_mods", {{"id", id}});
    for (const auto& mod : mods) {
      sources[mod.at("filename")] =
          mod.at("source").is_null()
              ? "-"
              : mod.at("source").get<std::string>() + " " + mod.at("project_id").get<std::string>();
    }
    return sources;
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

  // Every file announced its start, and every pack mod carries its source on the mods listing.
  EXPECT_EQ(started_files("pack1").size(), 8u);
  EXPECT_EQ(started_files("285109").size(), 2u);
  const auto mods = listed_sources(installed.at("id"));
  EXPECT_EQ(mods.at("fabric-api-0.90.7+1.20.2.jar"), "modrinth P7dR8mSH");
  EXPECT_EQ(mods.at("no-telemetry-1.7.0.jar").substr(0, 9), "modrinth ");
  for (const auto& [file, source] : mods) EXPECT_NE(source, "-") << file;
  EXPECT_EQ(mods.size(), 8u);
  EXPECT_EQ(listed_sources(cf.at("id")),
            (std::map<std::string, std::string>{{"Baubles-1.12.jar", "curseforge 235729"},
                                                {"jei_1.12.2.jar", "curseforge 238222"}}));
}

TEST_F(ModpacksE2eTest, ACurseForgeFileOnlyItsSiteHandsOutIsSkippedAndNamedWithItsPage) {
  services_.add_curseforge_project(
      "238222", {FakeContentVersion{.id = "2803400",
                                    .version_number = "jei",
                                    .files = {{.name = "jei.jar", .bytes = "cf jei"}}}});
  services_.add_curseforge_project(
      "306612", {FakeContentVersion{
                    .id = "4000001",
                    .version_number = "Restricted Mod 1.0",
                    .files = {{.name = "restricted.jar", .bytes = "r", .without_url = true}}}});
  const json manifest{
      {"minecraft",
       {{"version", "1.20.1"}, {"modLoaders", {{{"id", "forge-47.2.0"}, {"primary", true}}}}}},
      {"manifestType", "minecraftModpack"},
      {"manifestVersion", 1},
      {"name", "Pack"},
      {"files",
       {{{"projectID", 238222}, {"fileID", 2803400}, {"required", true}},
        {{"projectID", 306612}, {"fileID", 4000001}, {"required", true}}}},
      {"overrides", "overrides"}};
  const auto cf_pack =
      zip_of({{"manifest.json", manifest.dump()}, {"overrides/config/a.cfg", "cfg"}});
  services_.add_curseforge_project(
      "9000", {FakeContentVersion{.id = "9001",
                                  .version_number = "Pack 1",
                                  .files = {{.name = "pack.zip", .bytes = cf_pack}}}});
  start();

  const auto installed =
      call("install_modpack",
           {{"source", "curseforge"}, {"modpackId", "9000"}, {"modpackName", "Pack"}});
  ASSERT_TRUE(installed.is_object()) << installed;
  EXPECT_EQ(installed.at("skipped_files"),
            json::parse(R"([{"name":"Restricted Mod 1.0","path":"mods/restricted.jar",
              "restricted":"CURSEFORGE_RESTRICTED:https://www.curseforge.com/minecraft/mc-mods/306612"}])"));
  const auto game = installations_dir() / installed.at("id").get<std::string>();
  EXPECT_EQ(read_file(game / "mods" / "jei.jar"), "cf jei");
  EXPECT_FALSE(fs::exists(game / "mods" / "restricted.jar"));
  EXPECT_EQ(read_file(game / "config" / "a.cfg"), "cfg");
  EXPECT_EQ(progress_of("9000"), joined({{"downloading_pack 0/" + std::to_string(cf_pack.size())},
                                         installing(2),
                                         {"done 0/0"}}));
  EXPECT_EQ(call("get_all_installations", json::object()).size(), 1u);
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

// A pack file or a pack archive whose server sends its head and then nothing fails the install
// at the stall limit (the request time-out, as for the game files) and leaves nothing.
TEST_F(ModpacksE2eTest, AStalledPackFileOrArchiveFailsTheInstallAtTheStallLimit) {
  auto settings = json::parse(read_file(data_dir() / "common.json"));
  settings["network_settings"]["request_timeout"] = 1;
  write_file(data_dir() / "common.json", settings.dump());
  const auto index =
      index_of({{"AANobbMI", "s1", "sodium-1.jar"}, {"gvQqBUqZ", "l1", "lithium-1.jar"}});
  services_.add_modrinth_project(
      "pack1", {pack_version("v1", "1.0.0", zip_of({{"modrinth.index.json", index.dump()}}))});
  services_.server()
      .on("GET", "/cdn/data/gvQqBUqZ/versions/l1/lithium-1.jar")
      .reply(FakeResponse::text(200, mod_bytes("gvQqBUqZ", "l1"))
                 .stall_after(0, std::chrono::seconds(30)));
  const auto archive = pack_version("v1", "1.0.0", zip_of({{"modrinth.index.json", index.dump()}}));
  services_.add_modrinth_project("pack2", {archive});
  services_.server()
      .on("GET", FakeContentServices::file_path("pack2", archive.files[0]))
      .reply(
          FakeResponse::text(200, archive.files[0].bytes).stall_after(0, std::chrono::seconds(30)));
  start();

  EXPECT_EQ(call("install_modpack",
                 {{"source", "modrinth"}, {"modpackId", "pack1"}, {"modpackName", "P"}}),
            "Failed to download modpack file mods/lithium-1.jar: Download stalled: no data for "
            "1000 ms");
  EXPECT_EQ(call("install_modpack",
                 {{"source", "modrinth"}, {"modpackId", "pack2"}, {"modpackName", "P"}}),
            "Download stalled: no data for 1000 ms");
  EXPECT_EQ(call("get_all_installations", json::object()), json::array());
  EXPECT_TRUE(installation_folders().empty());
  EXPECT_FALSE(fs::exists(data_dir() / "staging" / "pack1"));
  EXPECT_FALSE(fs::exists(data_dir() / "staging" / "pack2"));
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

// Where a kill of an install lands: the launcher stops itself (through the preloaded stop
// shim) at one system call of the install and is killed there.
struct KillPoint {
  const char* name;
  std::string stop_at;  ///< FW_STOP_AT; empty: the kill comes while a download stalls
  bool folder_left;     ///< the kill finds the installation's folder in place
  bool listed_left;     ///< the kill finds the installation in installations.json
  bool lock_left;       ///< the kill finds the lock file written
  bool kept;            ///< the install had ended: the installation stays
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

class ModpackKillE2eTest : public ModpacksE2eTest, public ::testing::WithParamInterface<KillPoint> {
 protected:
  static std::vector<std::array<std::string, 3>> mods() {
    std::vector<std::array<std::string, 3>> mods;
    for (const char* project :
         {"AANobbMI", "gvQqBUqZ", "YL57xq9U", "P7dR8mSH", "aaaaaaaa", "bbbbbbbb"}) {
      mods.push_back({project, "v1", std::string(project) + ".jar"});
    }
    return mods;
  }

  static fs::path store_dir() { return installations_dir() / ".store"; }

  /// The ids installations.json on the disk lists.
  static std::vector<std::string> listed_ids() {
    std::vector<std::string> ids;
    if (!fs::exists(data_dir() / "installations.json")) return ids;
    const auto file = json::parse(read_file(data_dir() / "installations.json"));
    for (const auto& installation : file.at("installations"))
      ids.push_back(installation.at("id").get<std::string>());
    return ids;
  }

  /// The hidden folders of the installations folder besides the store's.
  static std::vector<std::string> hidden_folders() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(installations_dir())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with(".") && name != ".store") names.push_back(name);
    }
    return names;
  }

  /// What the next start must accept of the store: every file in its domain folders a blob
  /// whose bytes hash to its name (none cut short, no temporary left), an index that reads and
  /// names only such blobs, and no index set aside as unusable.
  static void expect_store_accepted() {
    std::set<std::string> blobs;
    for (const char* domain : {"mods", "resourcepacks", "shaderpacks"}) {
      if (!fs::exists(store_dir() / domain)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(store_dir() / domain)) {
        if (!entry.is_regular_file()) continue;
        const auto name = entry.path().filename().string();
        EXPECT_EQ(net::http::sha1_hex(read_file(entry.path())), name) << entry.path();
        blobs.insert(name);
      }
    }
    for (const auto& entry : fs::directory_iterator(store_dir())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("index.json.corrupt"))
          << entry.path();
    }
    if (!fs::exists(store_dir() / "index.json")) return;
    const auto index = json::parse(read_file(store_dir() / "index.json"));
    for (const auto& [sha1, meta] : index.at("resources").items()) {
      EXPECT_TRUE(blobs.contains(sha1)) << "the index names a missing blob " << sha1;
    }
  }

  /// Every mod the lock file of `game` names holds the bytes the CDN serves for it.
  static void expect_lock_files_whole(const fs::path& game) {
    const auto lock = json::parse(read_file(game / ".fernwick-modpack.json"));
    ASSERT_EQ(lock.at("files").size(), mods().size());
    for (const auto& [project, version, file] : mods()) {
      EXPECT_EQ(read_file(game / "mods" / file), mod_bytes(project, version)) << file;
    }
  }
};

TEST_P(ModpackKillE2eTest, AnInstallKilledAnywhereLeavesAStoreTheNextStartAccepts) {
  const auto& point = GetParam();
  const std::string stalled = "/cdn/data/P7dR8mSH/versions/v1/P7dR8mSH.jar";
  services_.add_modrinth_project(
      "pack1", {pack_version("v1", "1.0.0",
                             zip_of({{"modrinth.index.json", index_of(mods()).dump()},
                                     {"overrides/config/pack.toml", "pack config"}}))});
  if (point.stop_at.empty()) {
    // Late for the install that is killed; on time for the one after the restart.
    services_.server()
        .on("GET", stalled)
        .reply(FakeResponse::text(200, mod_bytes("P7dR8mSH", "v1")).after(std::chrono::seconds(30)))
        .reply(FakeResponse::text(200, mod_bytes("P7dR8mSH", "v1")));
    start();
  } else {
    start({{"LD_PRELOAD", FERNWICK_STOP_SHIM}, {"FW_STOP_AT", point.stop_at}});
  }
  std::thread caller([client = launcher_->client()] {
    try {
      client.call("install_modpack",
                  R"({"source":"modrinth","modpackId":"pack1","modpackName":"P"})");
    } catch (const std::exception&) {
      // the launcher was killed before it answered
    }
  });
  // A download opens its temporary file while its request is on the way.
  const auto temporary_in_store = [&] {
    if (!fs::exists(store_dir() / "mods")) return false;
    for (const auto& entry : fs::directory_iterator(store_dir() / "mods")) {
      if (entry.path().filename().string().starts_with("incoming.tmp-")) return true;
    }
    return false;
  };
  if (point.stop_at.empty()) {
    ASSERT_TRUE(
        eventually([&] { return services_.server().count(stalled) > 0; }, "the stalled download"));
    ASSERT_TRUE(eventually(temporary_in_store, "the stalled download's temporary file"));
  } else {
    ASSERT_TRUE(eventually([&] { return launcher_->stopped(); }, "the launcher's stop"));
  }
  launcher_->kill_now();
  caller.join();
  // What the kill left tells that it landed where the point says.
  const auto folders = installation_folders();
  ASSERT_EQ(folders.size(), point.folder_left ? 1u : 0u);
  EXPECT_EQ(listed_ids().size(), point.listed_left ? 1u : 0u);
  const auto game = installations_dir() / (folders.empty() ? "none" : folders.front());
  EXPECT_EQ(fs::exists(game / ".fernwick-modpack.json"), point.lock_left);
  if (point.stop_at.empty()) {
    // The stalled download's temporary file is what the next start must clear.
    EXPECT_TRUE(temporary_in_store());
  }

  fs::remove(LauncherProcess::bridge_file());  // the killed launcher's, not the next one's
  start();
  if (point.kept) {
    expect_lock_files_whole(game);
    EXPECT_EQ(call("get_all_installations", json::object()).size(), 1u);
  } else {
    EXPECT_TRUE(
        eventually([] { return installation_folders().empty() && hidden_folders().empty(); },
                   "the unfinished installation's removal"))
        << "left: " << testing::PrintToString(installation_folders())
        << testing::PrintToString(hidden_folders());
    EXPECT_TRUE(eventually([] { return listed_ids().empty(); }, "the record's removal"));
    EXPECT_EQ(call("get_all_installations", json::object()), json::array());
  }
  // The store opens, and what it holds is whole.
  const auto stats = call("get_resource_store_stats", json::object());
  ASSERT_TRUE(stats.is_object()) << stats;
  expect_store_accepted();

  // The same pack installs again over what the kill left.
  const auto again = call("install_modpack",
                          {{"source", "modrinth"}, {"modpackId", "pack1"}, {"modpackName", "P"}});
  ASSERT_TRUE(again.is_object()) << again;
  expect_lock_files_whole(installations_dir() / again.at("id").get<std::string>());
  launcher_->terminate();
  expect_store_accepted();
}

INSTANTIATE_TEST_SUITE_P(
    Points, ModpackKillE2eTest,
    ::testing::Values(
        KillPoint{"BeforeTheMark", "rename-before:/.fernwick-modpack-installing", false, false,
                  false, false},
        KillPoint{"MarkWrittenFolderNotInPlace", "rename-after:/.fernwick-modpack-installing",
                  false, false, false, false},
        KillPoint{"FolderInPlaceBeforeTheRecord", "rename-before:/installations.json", true, false,
                  false, false},
        KillPoint{"RecordSaved", "rename-after:/installations.json", true, true, false, false},
        KillPoint{"DuringTheDownloads", "", true, true, false, false},
        KillPoint{"EveryFileInNoneFlushed", "flush:1:/.store/", true, true, false, false},
        KillPoint{"HalfWayThroughTheFlush", "flush:4:/.store/", true, true, false, false},
        KillPoint{"FlushedJustBeforeTheLockFile", "rename-before:/.fernwick-modpack.json", true,
                  true, false, false},
        KillPoint{"LockFileWrittenMarkStillThere", "rename-after:/.fernwick-modpack.json", true,
                  true, true, false},
        KillPoint{"InstallFinished", "remove-after:/.fernwick-modpack-installing", true, true, true,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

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
    v1_ = v1;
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

  /// Adds the world "Мир" beside "World", updates the pack to version 2 with a copy of the
  /// worlds and answers the listed snapshot the update took (null when there is none).
  json update_keeping_the_worlds() {
    write_file(game_ / "saves" / "Мир" / "level.dat", "мой мир");
    const auto updated =
        call("apply_modpack_update", {{"id", id_}, {"versionId", "v2"}, {"backupSaves", true}});
    EXPECT_TRUE(updated.is_object()) << updated;
    json taken;
    for (const auto& snapshot : call("list_installation_snapshots", {{"id", id_}})) {
      if (snapshot.at("reason") == "modpack_update") taken = snapshot;
    }
    return taken;
  }

  /// The manifest.json of the installation's snapshot `snapshot_id`.
  fs::path manifest_of(const std::string& snapshot_id) const {
    for (const auto& entry : fs::recursive_directory_iterator(data_dir() / "snapshots")) {
      if (entry.path().filename() == "manifest.json" &&
          entry.path().parent_path().filename() == snapshot_id)
        return entry.path();
    }
    ADD_FAILURE() << "no manifest of snapshot " << snapshot_id;
    return {};
  }

  std::size_t archive_downloads(const std::string& number) {
    return services_.server().count("/files/pack1/pack-" + number + ".mrpack");
  }

  /// The CDN paths `operation` made the launcher fetch.
  template <class F>
  std::vector<std::string> cdn_fetches(F&& operation) {
    const auto before = services_.server().count();
    operation();
    std::vector<std::string> fetched;
    const auto requests = services_.server().requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
      if (requests[i].path.starts_with("/cdn/")) fetched.push_back(requests[i].path);
    }
    return fetched;
  }

  std::string id_;
  fs::path game_;
  std::string v1_;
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

TEST_F(ModpackUpdateE2eTest, PackModsKeepTheirSourceAndOnlyWhatChangedIsFetched) {
  // The pack's mods at their source, each with a newer version than any pack has; the service
  // lists the newest first.
  const auto project = [&](std::string id, std::vector<std::string> versions) {
    std::vector<FakeContentVersion> published;
    for (std::size_t i = 0; i < versions.size(); ++i) {
      published.insert(
          published.begin(),
          FakeContentVersion{.id = versions[i],
                             .version_number = versions[i],
                             .files = {{.name = versions[i] + ".jar", .bytes = versions[i]}},
                             .date = "2024-0" + std::to_string(i + 1) + "-01T00:00:00Z"});
    }
    services_.add_modrinth_project(std::move(id), std::move(published));
  };
  project("AANobbMI", {"s1", "s2", "s9"});
  project("gvQqBUqZ", {"l1", "l9"});
  const auto checked_projects = [&] {
    std::set<std::string> projects;
    for (const auto& update : call("check_mod_updates", {{"id", id_}}))
      projects.insert(update.at("project_id").get<std::string>());
    return projects;
  };
  const std::map<std::string, std::string> v1_mods{{"lithium-1.jar", "modrinth gvQqBUqZ"},
                                                   {"my-own-mod.jar", "-"},
                                                   {"sodium-1.jar", "modrinth AANobbMI"}};
  EXPECT_EQ(listed_sources(id_), v1_mods);
  EXPECT_EQ(checked_projects(), (std::set<std::string>{"AANobbMI", "gvQqBUqZ"}));

  // The update fetches the five files of version 2 and nothing else.
  auto before = downloads();
  const auto updated =
      call("apply_modpack_update", {{"id", id_}, {"versionId", "v2"}, {"backupSaves", false}});
  ASSERT_TRUE(updated.is_object()) << updated;
  EXPECT_EQ(updated.at("skipped_files"), json::array());
  EXPECT_EQ(downloads() - before, 6u);  // the archive and five mods
  const std::map<std::string, std::string> v2_mods{
      {"a-2.jar", "modrinth aaaaaaaa"}, {"b-2.jar", "modrinth bbbbbbbb"},
      {"c-2.jar", "modrinth cccccccc"}, {"iris-2.jar", "modrinth YL57xq9U"},
      {"my-own-mod.jar", "-"},          {"sodium-2.jar", "modrinth AANobbMI"}};
  EXPECT_EQ(listed_sources(id_), v2_mods);
  EXPECT_EQ(checked_projects(), (std::set<std::string>{"AANobbMI"}));

  // A reinstall finds every file in place: it fetches the archive alone.
  before = downloads();
  const auto reinstalled = call("reinstall_modpack", {{"id", id_}});
  ASSERT_TRUE(reinstalled.is_object()) << reinstalled;
  EXPECT_EQ(downloads() - before, 1u);
  EXPECT_EQ(listed_sources(id_), v2_mods);

  // Rolled back to before the update: version 1's mods with their sources again.
  json before_update;
  for (const auto& snapshot : call("list_installation_snapshots", {{"id", id_}})) {
    if (snapshot.at("reason") == "modpack_update") before_update = snapshot;
  }
  ASSERT_TRUE(before_update.is_object());
  const auto restored =
      call("restore_installation_snapshot", {{"id", id_}, {"snapshotId", before_update.at("id")}});
  ASSERT_TRUE(restored.is_object()) << restored;
  EXPECT_EQ(listed_sources(id_), v1_mods);
  EXPECT_EQ(checked_projects(), (std::set<std::string>{"AANobbMI", "gvQqBUqZ"}));
}

TEST_F(ModpackUpdateE2eTest, AReinstallKeepsFilesInPlaceAndFetchesOnlyTheDamagedOne) {
  // The CDN lost lithium: a file already in place needs no download.
  services_.server().on("GET", "/cdn/data/gvQqBUqZ/*").reply(FakeResponse::status_only(404));
  // The player's sodium went bad (a link to the store's blob is replaced, not written into).
  fs::remove(game_ / "mods" / "sodium-1.jar");
  write_file(game_ / "mods" / "sodium-1.jar", std::string(mod_bytes("AANobbMI", "s1").size(), '?'));
  const auto before = services_.server().count();

  const auto reinstalled = call("reinstall_modpack", {{"id", id_}});
  ASSERT_TRUE(reinstalled.is_object()) << reinstalled;
  std::vector<std::string> fetched;
  for (const auto& r : services_.server().requests()) fetched.push_back(r.path);
  fetched.erase(fetched.begin(), fetched.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(std::ranges::count(fetched, "/cdn/data/AANobbMI/versions/s1/sodium-1.jar"), 1);
  EXPECT_EQ(std::ranges::count_if(fetched, [](const auto& p) { return p.starts_with("/cdn/"); }),
            1);
  EXPECT_EQ(read_file(game_ / "mods" / "sodium-1.jar"), mod_bytes("AANobbMI", "s1"));
  EXPECT_EQ(read_file(game_ / "mods" / "lithium-1.jar"), mod_bytes("gvQqBUqZ", "l1"));
  EXPECT_EQ(started_files(id_), (std::vector<std::string>{"sodium-1", "lithium-1"}));
}

// The player disabled a pack mod through the page. A reinstall and an update that keep the mod
// leave it disabled and fetch nothing for it while its bytes are the published ones; damaged,
// it is fetched again under its disabled name, never as a second, enabled copy.
TEST_F(ModpackUpdateE2eTest, ADisabledPackModStaysDisabledAndIsFetchedOnlyWhenItsBytesDiffer) {
  const auto v3 =
      zip_of({{"modrinth.index.json",
               index_of({{"AANobbMI", "s3", "sodium-3.jar"}, {"gvQqBUqZ", "l1", "lithium-1.jar"}})
                   .dump()}});
  services_.add_modrinth_project(
      "pack1", {pack_version("v1", "1.0.0", v1_), pack_version("v3", "3.0.0", v3)});
  ASSERT_EQ(call("toggle_mod", {{"id", id_}, {"filename", "lithium-1.jar"}}),
            "lithium-1.jar.disabled");
  const std::string lithium = "/cdn/data/gvQqBUqZ/versions/l1/lithium-1.jar";
  const auto mods = game_ / "mods";
  const auto disabled_and_intact = [&] {
    EXPECT_FALSE(fs::exists(mods / "lithium-1.jar"));
    EXPECT_EQ(read_file(mods / "lithium-1.jar.disabled"), mod_bytes("gvQqBUqZ", "l1"));
    EXPECT_EQ(listed_sources(id_).at("lithium-1.jar.disabled"), "modrinth gvQqBUqZ");
  };

  auto fetched = cdn_fetches([&] {
    ASSERT_TRUE(call("reinstall_modpack", {{"id", id_}}).is_object());
  });
  EXPECT_EQ(fetched, std::vector<std::string>{});
  disabled_and_intact();

  // Damaged on disk (a link to the store's blob is replaced, not written into).
  fs::remove(mods / "lithium-1.jar.disabled");
  write_file(mods / "lithium-1.jar.disabled", "broken");
  fetched = cdn_fetches([&] { ASSERT_TRUE(call("reinstall_modpack", {{"id", id_}}).is_object()); });
  EXPECT_EQ(fetched, std::vector<std::string>{lithium});
  disabled_and_intact();

  fetched = cdn_fetches([&] {
    const auto updated =
        call("apply_modpack_update", {{"id", id_}, {"versionId", "v3"}, {"backupSaves", false}});
    ASSERT_TRUE(updated.is_object()) << updated;
  });
  EXPECT_EQ(fetched, std::vector<std::string>{"/cdn/data/AANobbMI/versions/s3/sodium-3.jar"});
  disabled_and_intact();
  EXPECT_EQ(read_file(mods / "sodium-3.jar"), mod_bytes("AANobbMI", "s3"));
  EXPECT_FALSE(fs::exists(mods / "sodium-1.jar"));
}

TEST_F(ModpackUpdateE2eTest, CacheEntriesHoldingOnlyTheirOriginAreReadByThePlanAndTheLobbyShare) {
  // Caches as another writer leaves them: the origin of each file, no size, time or version.
  fs::remove(game_ / ".fernwick-modpack.json");
  write_file(game_ / "mods" / ".mod_cache.json",
             R"({"sodium-1.jar":{"project_id":"AANobbMI","version_id":"s1"},)"
             R"("lithium-1.jar":{"project_id":"gvQqBUqZ","version_id":"l1"}})");
  write_file(game_ / "resourcepacks" / "faithful.zip", "pack");
  write_file(game_ / "resourcepacks" / ".resourcepack_cache.json",
             R"({"faithful.zip":{"source":"modrinth","project_id":"F4ith","version_id":"f1"}})");

  const auto plan = call("plan_modpack_update", {{"id", id_}, {"versionId", "v2"}});
  ASSERT_TRUE(plan.is_object()) << plan;
  EXPECT_TRUE(plan.at("inferred_current_state").get<bool>());
  EXPECT_EQ(plan.at("current_mod_count"), 2);
  ASSERT_EQ(plan.at("updated").size(), 1u) << plan;
  EXPECT_EQ(plan.at("updated")[0].at("from_version"), "s1");
  ASSERT_EQ(plan.at("removed").size(), 1u) << plan;
  EXPECT_EQ(plan.at("removed")[0].at("filename"), "lithium-1.jar");

  const auto share = call("get_lobby_mod_share", {{"installationId", id_}});
  std::vector<std::string> packs;
  for (const auto& entry : share.at("mods")) {
    if (entry.at("kind") != "resourcepack") continue;
    packs.push_back(entry.at("file_name").get<std::string>() + " " +
                    entry.at("source").get<std::string>() + " " +
                    entry.at("project_id").get<std::string>() + " " +
                    entry.at("version_id").get<std::string>());
  }
  EXPECT_EQ(packs, std::vector<std::string>{"faithful.zip modrinth F4ith f1"}) << share;
}

// The pack updated with a copy of the worlds (the page's default); since then the player made a
// world, played on one, deleted one and linked in a world of theirs kept elsewhere. The update's
// snapshot, restored from the list, puts back the worlds it names as they were and leaves every
// other world as it is.
TEST_F(ModpackUpdateE2eTest, ARestoreFromTheListPutsBackItsWorldsAndLeavesTheOthers) {
  const auto saves = game_ / "saves";
  const auto before_update = update_keeping_the_worlds();
  ASSERT_TRUE(before_update.is_object());
  EXPECT_EQ(before_update.at("worlds"), json::array({"World", "Мир"}));
  // The manifest on disk is the snapshot's record alone, indented by two, and names no worlds;
  // one written by the last version, which named them, still lists and restores.
  const fs::path manifest = manifest_of(before_update.at("id"));
  const auto written = nlohmann::ordered_json::parse(read_file(manifest));
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "installation_id", "created_at", "reason",
                                            "label", "version", "version_type", "modloader",
                                            "linked_modpack", "includes_saves", "size_bytes",
                                            "mods_count", "captured", "mod_manifest"}));
  EXPECT_EQ(read_file(manifest), written.dump(2));
  auto last_version = written;
  last_version["worlds"] = {"World"};
  write_file(manifest, last_version.dump(2));
  json listed;
  for (const auto& snapshot : call("list_installation_snapshots", {{"id", id_}}))
    if (snapshot.at("id") == before_update.at("id")) listed = snapshot;
  EXPECT_EQ(listed, before_update);
  write_file(saves / "Мир" / "level.dat", "сыгран после обновления");
  write_file(saves / "Мир" / "region" / "r.1.1.mca", "новые чанки");
  fs::remove_all(saves / "World");
  write_file(saves / "Новый мир" / "level.dat", "сделан после обновления");
  write_file(home() / "Мои миры" / "Остров" / "level.dat", "остров");
  fs::create_directory_symlink(home() / "Мои миры" / "Остров", saves / "Остров");

  const auto restored =
      call("restore_installation_snapshot", {{"id", id_}, {"snapshotId", before_update.at("id")}});
  ASSERT_TRUE(restored.is_object()) << restored;

  EXPECT_EQ(restored.at("linked_modpack").at("version_id"), "v1");
  EXPECT_EQ(files_below(saves / "Мир"),
            (std::map<std::string, std::string>{{"level.dat", "мой мир"}}));
  EXPECT_EQ(files_below(saves / "World"),
            (std::map<std::string, std::string>{{"level.dat", "my world"},
                                                {"region/r.0.0.mca", "chunks"}}));
  EXPECT_EQ(read_file(saves / "Новый мир" / "level.dat"), "сделан после обновления");
  EXPECT_TRUE(fs::is_symlink(saves / "Остров"));
  EXPECT_EQ(read_file(saves / "Остров" / "level.dat"), "остров");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(saves))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"World", "Мир", "Новый мир", "Остров"}));
}

// The same restore, the launcher killed between two of its steps (the stop shim): when a world
// was about to be set aside, and once it was. The next start puts every world back as it was
// before the restore, the world made since included, and the restore then goes through.
TEST_F(ModpackUpdateE2eTest, ARestoreKilledBetweenTwoWorldsIsUndoneAtTheNextStart) {
  const auto saves = game_ / "saves";
  const auto before_update = update_keeping_the_worlds();
  ASSERT_TRUE(before_update.is_object());
  const std::string snapshot_id = before_update.at("id");
  write_file(saves / "World" / "level.dat", "played since");
  write_file(saves / "Мир" / "level.dat", "сыгран после обновления");
  write_file(saves / "Новый мир" / "level.dat", "сделан после обновления");
  const auto played = files_below(saves);
  launcher_->terminate();

  // "World" sorts before "Мир": the first world is back from the snapshot at both points.
  for (const std::string point : {"rename-before:/saves/Мир.fernwick-rollback",
                                  "rename-after:/saves/Мир.fernwick-rollback"}) {
    SCOPED_TRACE(point);
    fs::remove(LauncherProcess::bridge_file());
    start({{"LD_PRELOAD", FERNWICK_STOP_SHIM}, {"FW_STOP_AT", point}});
    std::thread caller([client = launcher_->client(), id = id_, snapshot_id] {
      try {
        client.call("restore_installation_snapshot",
                    json{{"id", id}, {"snapshotId", snapshot_id}}.dump());
      } catch (const std::exception&) {
        // the launcher was killed before it answered
      }
    });
    ASSERT_TRUE(eventually([&] { return launcher_->stopped(); }, "the launcher's stop"));
    launcher_->kill_now();
    caller.join();
    ASSERT_NE(files_below(saves), played);  // the kill left the restore half-made

    fs::remove(LauncherProcess::bridge_file());
    start();
    EXPECT_EQ(files_below(saves), played);
    launcher_->terminate();
  }
  fs::remove(LauncherProcess::bridge_file());
  start();
  const auto restored =
      call("restore_installation_snapshot", {{"id", id_}, {"snapshotId", snapshot_id}});
  ASSERT_TRUE(restored.is_object()) << restored;
  EXPECT_EQ(files_below(saves), (std::map<std::string, std::string>{
                                    {"World/level.dat", "my world"},
                                    {"World/region/r.0.0.mca", "chunks"},
                                    {"Мир/level.dat", "мой мир"},
                                    {"Новый мир/level.dat", "сделан после обновления"}}));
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
