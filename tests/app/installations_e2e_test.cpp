// The installation commands of the built launcher, headless in a temporary home, through the
// page bridge.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "nbt/gzip.h"
#include "nbt/server_list.h"
#include "support/fakes/version_server.h"
#include "support/files.h"
#include "support/hold_point.h"
#include "support/installation_json.h"
#include "support/launcher_process.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path data_dir() { return fs::path(std::getenv("HOME")) / ".fernwick"; }
fs::path installations_dir() { return data_dir() / "installations"; }

json new_installation(const std::string& name) { return new_installation_json(name, "1.21.4"); }

class InstallationsE2eTest : public ::testing::Test {
 protected:
  // The launcher once it announced its start, so its installations are loaded.
  static void wait_started(const BridgeClient& client) {
    ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                           "launcher:start"));
  }

  // The installation events the page got, in order, until `count` arrived.
  static std::vector<std::string> installation_events(EventSocket& events, std::size_t count) {
    std::vector<std::string> seen;
    while (seen.size() < count) {
      const json message = json::parse(events.read());
      const std::string name = message.at("event");
      if (name.starts_with("installation:"))
        seen.push_back(name + " " + message.at("payload").dump());
    }
    return seen;
  }

  TempHome home_;
};

TEST_F(InstallationsE2eTest, AddCopyEditSwapSelectAndRemove) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  EventSocket events(static_cast<std::uint16_t>(std::stoi(
                         launcher.runtime_file().at("url").get<std::string>().substr(17))),
                     launcher.runtime_file().at("secret"));
  EXPECT_EQ(client.call("get_all_installations").body, "[]");
  std::size_t icons = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(data_dir() / "icons")) ++icons;
  EXPECT_EQ(icons, 47u);
  const json icon_list = json::parse(client.call("get_installation_icon_list").body);
  ASSERT_EQ(icon_list.size(), 47u);
  EXPECT_EQ(icon_list[0].at("type"), "File");
  EXPECT_EQ(fs::path(icon_list[0].at("value").get<std::string>()).parent_path(),
            data_dir() / "icons");

  auto add = [&](const std::string& name) {
    const auto reply =
        client.call("add_installation", json{{"installation", new_installation(name)}}.dump());
    EXPECT_EQ(reply.status, 200) << reply.body;
    return json::parse(reply.body).at("id").get<std::string>();
  };
  EXPECT_EQ(add("Survival"), "Survival");
  EXPECT_EQ(add("../../escape"), "_.._escape");
  EXPECT_EQ(add("Survival"), "Survival (1)");
  EXPECT_FALSE(fs::exists(home_.path() / "escape"));
  EXPECT_FALSE(fs::exists(data_dir() / "escape"));
  EXPECT_TRUE(fs::is_directory(installations_dir() / "_.._escape" / "mods"));

  write_file(installations_dir() / "Survival" / "mods" / "a.jar", "jar");
  write_file(installations_dir() / "Survival" / "saves" / "w" / "level.dat", "w");
  const auto copy = json::parse(client.call("copy_installation", R"({"id":"Survival"})").body);
  EXPECT_EQ(copy.at("id"), "Survival (copy)");
  EXPECT_EQ(copy.at("mods_count"), 1);
  EXPECT_EQ(json::parse(client.call("copy_installation", R"({"id":"Survival","name":null})").body)
                .at("id"),
            "Survival (copy) (1)");
  EXPECT_EQ(client.call("copy_installation", R"({"id":"nope"})").body,
            R"("installations.copy.notFound")");

  json edited = json::parse(client.call("get_installation", R"({"id":"Survival"})").body);
  edited["favourite"] = true;
  EXPECT_EQ(client.call("update_installation", json{{"installation", edited}}.dump()).body, "null");
  edited["id"] = "ghost";
  EXPECT_EQ(client.call("update_installation", json{{"installation", edited}}.dump()).body,
            R"("Installation not found")");
  EXPECT_EQ(client.call("get_installation", R"({"id":"ghost"})").body, "null");
  EXPECT_EQ(client.call("update_installation", "{}").body,
            "\"invalid args `installation` for command `update_installation`: command "
            "update_installation missing required key installation\"");

  EXPECT_EQ(client.call("swap_installations", R"({"index1":0,"index2":1})").body, "null");
  const auto swap = client.call("swap_installations", R"({"index1":0,"index2":9})");
  EXPECT_EQ(swap.status, 422);
  EXPECT_EQ(swap.body, R"("Installation index 9 is out of range")");

  EXPECT_EQ(client.call("set_current_installation", R"j({"installation":"Survival (copy)"})j").body,
            "null");
  const auto removed =
      json::parse(client.call("remove_installation", R"j({"id":"Survival (copy)"})j").body);
  EXPECT_EQ(removed,
            (json{{"files", false},
                  {"game_directory", (installations_dir() / "Survival (copy)").string()}}));
  EXPECT_FALSE(fs::exists(installations_dir() / "Survival (copy)"));

  EXPECT_EQ(
      installation_events(events, 7),
      (std::vector<std::string>{
          R"(installation:created "Survival")", R"(installation:created "_.._escape")",
          R"j(installation:created "Survival (1)")j", R"j(installation:created "Survival (copy)")j",
          R"j(installation:created "Survival (copy) (1)")j",
          R"j(installation:current "Survival (copy)")j", R"(installation:current "_.._escape")"}));

  const json file = json::parse(read_file(data_dir() / "installations.json"));
  std::vector<std::string> ids;
  for (const auto& i : file.at("installations")) ids.push_back(i.at("id"));
  EXPECT_EQ(ids, (std::vector<std::string>{"_.._escape", "Survival", "Survival (1)",
                                           "Survival (copy) (1)"}));
  EXPECT_EQ(file.at("current_installation"), "_.._escape");
  EXPECT_EQ(file.at("installations")[1].at("favourite"), true);
  EXPECT_EQ(file.at("installations")[0].size(), 23u);

  const auto storage = json::parse(client.call("get_storage_info").body);
  ASSERT_EQ(storage.at("installations").size(), 4u);
  EXPECT_EQ(storage.at("installations")[1].at("name"), "Survival");
  EXPECT_EQ(storage.at("installations")[1].at("mods")[0].at("bytes"), 3);
}

// Every value of an installation that the launch runs, or hands to a program, is refused with a
// NUL inside where the page gives it, on add, on update and in a fast start's record: the system
// would cut it there. The record as stored stays as it was.
TEST_F(InstallationsE2eTest, AValueThatBecomesACommandHoldingANulIsRefusedWhereItIsGiven) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const auto added =
      client.call("add_installation", json{{"installation", new_installation("Kept")}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const json kept = json::parse(client.call("get_installation", R"({"id":"Kept"})").body);
  const std::string nul_inside = std::string("gamemoderun") + '\0' + " evil";
  const struct {
    const char* part;
    const char* field;
    const char* why;
  } cases[] = {
      {"java_settings", "java_path", "path contains a NUL byte"},
      {"java_settings", "java_args", "text contains a NUL byte"},
      {"other_settings", "start_command", "text contains a NUL byte"},
      {"other_settings", "wrapper_command", "text contains a NUL byte"},
      {"other_settings", "stop_command", "text contains a NUL byte"},
      {"other_settings", "server", "text contains a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string refusal = json(std::string(c.field) + ": " + c.why).dump();
    json fresh = new_installation(std::string("With ") + c.field);
    fresh[c.part][c.field] = nul_inside;
    const auto add = client.call("add_installation", json{{"installation", fresh}}.dump());
    EXPECT_EQ(add.status, 422);
    EXPECT_EQ(add.body, refusal);
    json edited = kept;
    edited[c.part][c.field] = nul_inside;
    const auto update = client.call("update_installation", json{{"installation", edited}}.dump());
    EXPECT_EQ(update.status, 422);
    EXPECT_EQ(update.body, refusal);
    json fast = fresh;
    fast["id"] = "fast";
    const auto fast_start =
        client.call("start_fast_minecraft", json{{"fastInstallation", fast}}.dump());
    EXPECT_EQ(fast_start.body, refusal);
    EXPECT_EQ(json::parse(client.call("get_all_installations").body).size(), 1u);
    EXPECT_EQ(json::parse(client.call("get_installation", R"({"id":"Kept"})").body), kept);

    // Without the NUL the same text is the installation's.
    edited[c.part][c.field] = "gamemoderun";
    EXPECT_EQ(client.call("update_installation", json{{"installation", edited}}.dump()).body,
              "null");
    EXPECT_EQ(
        json::parse(client.call("get_installation", R"({"id":"Kept"})").body)[c.part][c.field],
        "gamemoderun");
    EXPECT_EQ(client.call("update_installation", json{{"installation", kept}}.dump()).body, "null");
  }
  EXPECT_EQ(read_file(data_dir() / "installations.json").find("\\u0000"), std::string::npos);
  launcher.terminate();
}

// The launcher-wide defaults of the same values are held to the same rule when the settings are
// saved; common.json keeps what it held.
TEST_F(InstallationsE2eTest, ADefaultThatBecomesACommandHoldingANulIsRefusedWhenSaved) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  const json before = json::parse(client.call("get_common_config").body);
  const std::string stored = read_file(data_dir() / "common.json");
  const std::string nul_inside = std::string("play.example.org") + '\0' + "--evil";
  const struct {
    std::vector<const char*> where;
    const char* why;
  } cases[] = {
      {{"java_settings", "java_path"}, "path contains a NUL byte"},
      {{"java_settings", "java_args"}, "text contains a NUL byte"},
      {{"pre_launch_command"}, "text contains a NUL byte"},
      {{"wrapper_command"}, "text contains a NUL byte"},
      {{"post_exit_command"}, "text contains a NUL byte"},
      {{"connect_to_server"}, "text contains a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where.back());
    json config = before;
    json* slot = &config["minecraft_settings"];
    for (const char* key : c.where) slot = &(*slot)[key];
    *slot = nul_inside;
    const auto saved = client.call("save_common_config", json{{"config", config}}.dump());
    EXPECT_EQ(saved.status, 422);
    EXPECT_EQ(saved.body, json(std::string(c.where.back()) + ": " + c.why).dump());
    EXPECT_EQ(json::parse(client.call("get_common_config").body), before);
    EXPECT_EQ(read_file(data_dir() / "common.json"), stored);
  }
  // Without the NUL the server is the launcher's default.
  json config = before;
  config["minecraft_settings"]["connect_to_server"] = "play.example.org";
  EXPECT_EQ(client.call("save_common_config", json{{"config", config}}.dump()).body, "null");
  EXPECT_EQ(json::parse(read_file(data_dir() / "common.json"))["minecraft_settings"]
                ["connect_to_server"],
            "play.example.org");
  launcher.terminate();
}

TEST_F(InstallationsE2eTest, ServerListKeepsItsEntries) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  client.call("add_installation", json{{"installation", new_installation("S")}}.dump());
  const fs::path game = installations_dir() / "S";
  nbt::add_server_entry(game, "old.example", "Old");
  EXPECT_EQ(client
                .call("add_server_to_list",
                      R"({"installation":"S","address":"new.example","name":"New"})")
                .body,
            "null");
  EXPECT_EQ(nbt::read_server_list(game / "servers.dat"),
            (std::vector<nbt::ServerEntry>{{"New", "new.example"}, {"Old", "old.example"}}));
  EXPECT_EQ(
      client.call("add_server_to_list", R"({"installation":"x","address":"a","name":"b"})").body,
      R"("servers.menu.noInstallation")");
}

TEST_F(InstallationsE2eTest, ACorruptInstallationsFileIsKeptAside) {
  const std::string corrupt = R"({"installations":[{"id":"broken"}],"current_installation":"x"})";
  write_file(data_dir() / "installations.json", corrupt);
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  EXPECT_EQ(client.call("get_all_installations").body, "[]");
  EXPECT_EQ(read_file(data_dir() / "installations.json"), corrupt);
  client.call("add_installation", json{{"installation", new_installation("Fresh")}}.dump());
  bool kept = false;
  for (const auto& e : fs::directory_iterator(data_dir())) {
    if (e.path().filename().string().starts_with("installations.json.corrupt-")) {
      kept = read_file(e.path()) == corrupt;
    }
  }
  EXPECT_TRUE(kept);
}

// A first start without network: no version list, so no installation. Once the lists come in
// the background, the installation of the latest release is there, stored and selected.
TEST_F(InstallationsE2eTest, AFirstStartWithoutVersionListsGetsItsInstallationWhenTheyArrive) {
  FakeVersionServer fake(FERNWICK_VERSION_SOURCES);
  fake.server()
      .on("GET", FakeVersionServer::kGameList)
      .reply(FakeResponse::text(503, "down"))
      .reply(FakeResponse::file(fs::path(FERNWICK_VERSION_SOURCES) / "version_manifest_v2.json"));
  const std::string base = fake.base();
  write_file(data_dir() / "common.json", R"({"network_settings":{"forge_files_base_url":")" + base +
                                             R"(/","fabric_meta_base_url":")" + base +
                                             R"(","quilt_meta_base_url":")" + base +
                                             R"(","neoforge_maven_base_url":")" + base + R"("}})");
  LauncherProcess launcher({}, {{"FERNWICK_HOST_MAP", "https://piston-meta.mojang.com=" + base +
                                                          ";https://api.fernwick.app=" + base}});
  const auto client = launcher.client();
  wait_started(client);
  EXPECT_FALSE(fs::exists(data_dir() / "installations.json"));
  json listed;
  ASSERT_TRUE(eventually(
      [&] {
        listed = json::parse(client.call("get_all_installations").body);
        return !listed.empty();
      },
      "the installation of the latest release"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("id"), "1.21.1");
  EXPECT_EQ(json::parse(client.call("get_current_installation").body).at("id"), "1.21.1");
  const auto stored = json::parse(read_file(data_dir() / "installations.json"));
  EXPECT_EQ(stored.at("current_installation"), "1.21.1");
  EXPECT_EQ(stored.at("installations").size(), 1u);
  EXPECT_TRUE(fs::is_directory(installations_dir() / "1.21.1" / "saves"));
}

// What a launcher killed in the middle of a copy and of a removal left in the installations
// folder is gone after the next start; the installations stay.
TEST_F(InstallationsE2eTest, FoldersOfAKilledCopyAndRemovalGoAtTheNextStart) {
  write_file(installations_dir() / ".copy-00c0ffee00c0ffee" / "mods" / "a.jar", "half");
  write_file(installations_dir() / ".removing-00dead0000dead00" / "saves" / "w" / "level.dat", "w");
  write_file(installations_dir() / "Kept" / "saves" / "w" / "level.dat", "kept");
  LauncherProcess launcher;
  wait_started(launcher.client());
  EXPECT_TRUE(eventually(
      [&] {
        return !fs::exists(installations_dir() / ".copy-00c0ffee00c0ffee") &&
               !fs::exists(installations_dir() / ".removing-00dead0000dead00");
      },
      "the leftovers removed"));
  EXPECT_EQ(read_file(installations_dir() / "Kept" / "saves" / "w" / "level.dat"), "kept");
}

// The leftovers go in the background while the bridge already serves: a copy the page starts
// before their removal looked at the installations folder keeps its staging folder through it.
// Start-up is held just before that removal (at the legacy store's move), and the copy once
// its last file is in its staging folder, until every leftover is gone.
TEST_F(InstallationsE2eTest, ACopyStartedBeforeTheLeftoversGoComesOutWhole) {
  json file = one_installation_file("Plain", "1.21.4", "");
  file["installations"][0].erase("game_directory");
  write_file(data_dir() / "installations.json", file.dump());
  write_file(installations_dir() / "Plain" / "mods" / "a.jar", "mod");
  write_file(installations_dir() / "Plain" / "config" / "c.toml", "cfg");
  write_file(installations_dir() / "Plain" / "options.txt", "opts");
  // Many leftovers: in whatever order the folder lists, the removal comes to the copy's folder,
  // were it to take it, before it is through with them.
  std::vector<fs::path> leftovers;
  for (int i = 0; i < 40; ++i) {
    const std::string digits = std::to_string(10 + i);
    leftovers.push_back(installations_dir() / (".copy-00000000c0ffee" + digits));
    write_file(leftovers.back() / "mods" / "a.jar", "half");
  }
  write_file(data_dir() / "store" / "kept.txt", "legacy store");
  HoldPoint store_move("rename-before:/installations/.store");
  HoldPoint copy_filled("rename-after:/options.txt");
  LauncherProcess launcher({}, {{"LD_PRELOAD", FERNWICK_STOP_SHIM},
                                {"FW_HOLD_AT", store_move.entry() + ";" + copy_filled.entry()}});
  const auto client = launcher.client();
  ASSERT_TRUE(store_move.wait_reached());

  BridgeReply reply;
  std::jthread copying([&] {
    reply = client.call("copy_installation", json{{"id", "Plain"}, {"name", "Twin"}}.dump());
  });
  const bool staged = copy_filled.wait_reached();
  store_move.release();
  EXPECT_TRUE(eventually(
      [&] { return std::ranges::none_of(leftovers, [](const auto& f) { return fs::exists(f); }); },
      "the leftovers removed"));
  copy_filled.release();
  copying.join();
  ASSERT_TRUE(staged);

  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(json::parse(reply.body).at("id"), "Twin");
  EXPECT_EQ(read_file(installations_dir() / "Twin" / "mods" / "a.jar"), "mod");
  EXPECT_EQ(read_file(installations_dir() / "Twin" / "config" / "c.toml"), "cfg");
  EXPECT_EQ(read_file(installations_dir() / "Twin" / "options.txt"), "opts");
  for (const auto& entry : fs::directory_iterator(installations_dir())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".copy-")) << entry.path();
  }
  EXPECT_EQ(read_file(installations_dir() / ".store" / "kept.txt"), "legacy store");
}

// A servers.dat of a few kilobytes that unpacks to eight million empty compounds: adding a server
// keeps it as the backup of an unparsable file, and the launcher's memory stays small.
TEST_F(InstallationsE2eTest, AServerListThatUnpacksToMillionsOfTagsCostsNoMemory) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  wait_started(client);
  client.call("add_installation", json{{"installation", new_installation("S")}}.dump());
  const fs::path game = installations_dir() / "S";
  std::string plain{"\x0a\x00\x00\x09\x00\x07servers\x0a\x00\x80\x00\x00", 18};
  plain += std::string(8u << 20, '\0');
  plain += '\0';
  const std::string hostile = nbt::gzip(plain);
  write_file(game / "servers.dat", hostile);
  EXPECT_EQ(client
                .call("add_server_to_list",
                      R"({"installation":"S","address":"new.example","name":"New"})")
                .body,
            "null");
#if !defined(__SANITIZE_ADDRESS__)  // instrumented, the peak is AddressSanitizer's shadow memory
  EXPECT_LT(launcher.peak_memory_kib(), 128u << 10);
#endif
  EXPECT_EQ(read_file(game / "servers.dat.bak"), hostile);
  EXPECT_EQ(nbt::read_server_list(game / "servers.dat"),
            (std::vector<nbt::ServerEntry>{{"New", "new.example"}}));
}

}  // namespace
}  // namespace fernwick::test
