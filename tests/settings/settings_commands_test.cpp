// The settings and storage commands through the command frame, on the process-wide settings.
// Each test needs a fresh process (the settings are loaded once per process); ctest runs every
// test case in its own process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "settings/common_config.h"
#include "settings/settings_commands.h"
#include "installations/storage/storage_commands.h"
#include "settings/common_configuration.h"
#include "settings/endpoints.h"
#include "settings/loader_version.h"
#include "installations/storage/storage_info.h"
#include "core/runtime.h"
#include "serde/json.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/log_capture.h"

namespace fernwick::settings {
namespace {
namespace fs = std::filesystem;

class SettingsCommandsTest : public test::TempHomeTest {
 protected:
  void SetUp() override {
    static bool used = false;
    if (std::exchange(used, true)) {
      GTEST_SKIP() << "needs a process of its own (the settings load once per process)";
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // secrets go to the encrypted file store
  }

  fs::path data() const { return home() / ".fernwick"; }
  fs::path game() const { return home() / ".minecraft"; }
  fs::path common() const { return data() / "common.json"; }

  command::Answer call(std::string_view name, command::Payload payload) {
    command::CommandTable table = settings_commands();
    for (auto& storage : installations::storage::storage_commands()) table.push_back(storage);
    for (const auto& cmd : table) {
      if (cmd.name == name) {
        command::Call c{std::string(name), std::move(payload), "main"};
        return runtime_.block_on(cmd.task(std::move(c)));
      }
    }
    ADD_FAILURE() << "no command " << name;
    return command::Answer::null();
  }
  command::Answer call(std::string_view name, std::string json = "{}") {
    return call(name, command::Payload::json(std::move(json)));
  }

  Runtime runtime_{2};
};

using Kind = command::Answer::Kind;

TEST_F(SettingsCommandsTest, GetCommonConfigCreatesCommonJson) {
  ASSERT_FALSE(fs::exists(common()));
  const command::Answer answer = call("get_common_config");
  ASSERT_EQ(answer.kind, Kind::kJson);
  EXPECT_EQ(answer.body, serde::to_json(default_common_config()));
  EXPECT_EQ(test::read_file(common()), answer.body);
}

TEST_F(SettingsCommandsTest, SaveKeepsTheStoredGeometry) {
  test::write_file(common(), R"({"window_size":{"height":900,"width":1300,"position":{"x":10,"y":20},"is_maximized":true}})");
  const auto saved = call(
      "save_common_config",
      R"({"config":{"language":"en-US","window_size":{"height":1,"width":2,"position":{"x":3,"y":4}}}})");
  ASSERT_EQ(saved.kind, Kind::kJson) << saved.body;
  EXPECT_EQ(saved.body, "null");
  const CommonConfiguration now = serde::from_json<CommonConfiguration>(call("get_common_config").body);
  EXPECT_EQ(now.language, "en-US");
  EXPECT_EQ(now.window_size, (LauncherWindowSize{900, 1300, {10, 20}, true}));
  const CommonConfiguration in_file = serde::from_json<CommonConfiguration>(test::read_file(common()));
  EXPECT_EQ(in_file.language, "en-US");
  EXPECT_EQ(in_file.window_size, now.window_size);
}

TEST_F(SettingsCommandsTest, CorruptCommonJsonIsKeptAsideAndTheLauncherStartsOnDefaults) {
  test::write_file(common(), "{\"language\":\"en-US\",");
  const command::Answer answer = call("get_common_config");
  EXPECT_EQ(answer.body, serde::to_json(default_common_config()));
  EXPECT_EQ(test::read_file(common()), "{\"language\":\"en-US\",");

  EXPECT_EQ(call("save_common_config", "{\"config\":" + answer.body + "}").body, "null");
  int kept = 0;
  for (const auto& e : fs::directory_iterator(data())) {
    if (e.path().filename().string().starts_with("common.json.corrupt-")) {
      ++kept;
      EXPECT_EQ(test::read_file(e.path()), "{\"language\":\"en-US\",");
    }
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(test::read_file(common()), answer.body);
}

TEST_F(SettingsCommandsTest, SaveArgumentErrorsAnswerTheirTextAndChangeNothing) {
  call("get_common_config");
  const std::string before = test::read_file(common());
  const std::pair<command::Payload, std::string> cases[] = {
      {command::Payload::json("{}"),
       "invalid args `config` for command `save_common_config`: command save_common_config "
       "missing required key config"},
      {command::Payload::bytes("raw"),
       "invalid args `config` for command `save_common_config`: command save_common_config "
       "expected a value for key config but the IPC call used a bytes payload"},
      {command::Payload::json(R"({"config":{"parallel_downloads":-1}})"),
       "invalid args `config` for command `save_common_config`: invalid value: integer `-1`, "
       "expected u16"},
      {command::Payload::json(R"({"config":null})"),
       "invalid args `config` for command `save_common_config`: invalid type: null, expected "
       "struct CommonConfiguration"},
      {command::Payload::json(
           R"({"config":{"network_settings":{"proxy_settings":{"proxy_type":"FTP","ip":"h"}}}})"),
       "Invalid proxy settings: unsupported proxy type `FTP`"},
  };
  for (const auto& [payload, text] : cases) {
    const command::Answer answer = call("save_common_config", payload);
    EXPECT_EQ(answer.kind, Kind::kError);
    EXPECT_EQ(answer.body, text);
  }
  EXPECT_EQ(test::read_file(common()), before);
}

TEST_F(SettingsCommandsTest, FailedWriteOfCommonJsonIsAnsweredAndTheSettingsHold) {
  call("get_common_config");
  fs::remove(common());
  test::write_file(common() / "blocker", "x");  // a folder where the file should be
  const command::Answer answer = call("save_common_config", R"({"config":{"language":"de-DE"}})");
  ASSERT_EQ(answer.kind, Kind::kError);
  EXPECT_TRUE(answer.body.starts_with("Failed to write " + common().string() + ": ")) << answer.body;
  EXPECT_EQ(serde::from_json<CommonConfiguration>(call("get_common_config").body).language, "de-DE");
}

TEST_F(SettingsCommandsTest, ClearCacheWithAWrongOptionsShapeDeletesNothing) {
  test::write_file(game() / "versions" / "1.20" / "1.20.jar", "jar");
  const std::string prefix = "invalid args `options` for command `clear_cache`: ";
  const std::pair<command::Payload, std::string> cases[] = {
      {command::Payload::json("{}"), "command clear_cache missing required key options"},
      {command::Payload::bytes("x"),
       "command clear_cache expected a value for key options but the IPC call used a bytes "
       "payload"},
      {command::Payload::json(R"({"options":{"versions":true,"libraries":true}})"),
       "missing field `assets`"},
      {command::Payload::json(R"({"options":null})"),
       "invalid type: null, expected struct ClearCacheOptions"},
      {command::Payload::json(R"({"options":[true,false]})"),
       "invalid length 2, expected struct ClearCacheOptions with 4 elements"},
      {command::Payload::json(R"({"options":[true,false,false,true,true]})"),
       "invalid length 5, expected fewer elements in array"},
      {command::Payload::json(
           R"({"options":{"versions":"yes","assets":false,"libraries":false,"logs":false}})"),
       "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& [payload, text] : cases) {
    const command::Answer answer = call("clear_cache", payload);
    EXPECT_EQ(answer.kind, Kind::kError);
    EXPECT_EQ(answer.body, prefix + text);
  }
  EXPECT_TRUE(fs::exists(game() / "versions" / "1.20" / "1.20.jar"));

  // The array form clears versions; logs is skipped while no installations are loaded.
  const test::LogCapture logs;
  const command::Answer ok = call("clear_cache", R"({"options":[true,false,false,true],"extra":1})");
  EXPECT_EQ(ok.body, "null");
  std::vector<std::string> warnings;
  for (const auto& r : logs.records()) {
    if (r.level == "warning" && r.target == "Fernwick::config::common_storage") {
      warnings.push_back(r.text);
    }
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "clear_cache: installations config not initialized; skipping log cleanup"}));
  EXPECT_TRUE(fs::is_directory(game() / "versions"));
  EXPECT_TRUE(fs::is_empty(game() / "versions"));
  EXPECT_FALSE(fs::exists(game() / "assets"));
}

TEST_F(SettingsCommandsTest, ProbeKnowsTheConfiguredGameDirectoryInAnyForm) {
  const fs::path games = home() / "games";
  fs::create_directories(games / "versions");
  fs::create_directory_symlink(games, home() / "games-link");
  test::write_file(common(), R"({"minecraft_settings":{"default_game_path":")" + games.string() + R"("}})");
  const std::pair<fs::path, bool> cases[] = {
      {games, true},
      {games / "", true},
      {home() / "." / "games", true},
      {home() / "games-link", true},
      {games / "versions", false},
      {game(), false},
      {home() / "missing", false},
  };
  for (const auto& [folder, expected] : cases) {
    EXPECT_EQ(probe_default_game_dir(folder), expected) << folder;
  }
}

TEST_F(SettingsCommandsTest, EndpointFunctionsReadTheSettingsAtEachCall) {
  const std::string files(kFilesHostBase);
  test::write_file(game() / "versions" / "1.20.1-fabric-0.15" / "1.20.1-fabric-0.15.json", "{}");
  EXPECT_EQ(fabric_meta_base_url(), files + "/fat");
  EXPECT_EQ(neoforge_maven_base_url(), kPublicNeoForgeMaven);
  EXPECT_FALSE(is_beta_channel());
  EXPECT_EQ(authlib_injector_url(), kAuthlibInjectorDownload);
  EXPECT_EQ(mirror_modrinth_cdn_url("https://cdn.modrinth.com/data/a.jar"),
            files + "/mr/data/a.jar");
  EXPECT_EQ(version_json_path("1.20.1", LoaderKind::Fabric), "0.15");

  ASSERT_EQ(call("save_common_config", R"({"config":{"network_settings":{
      "fabric_meta_base_url":"https://m.example///","update_channel":"beta",
      "authlib_injector_url":"https://a.example/agent.jar/","modrinth_cdn_base_url":"",
      "fabric_maven_base_url":null,"quilt_maven_base_url":"https://q.example/"}}})")
                .body,
            "null");
  EXPECT_EQ(fabric_meta_base_url(), "https://m.example");
  EXPECT_TRUE(is_beta_channel());
  EXPECT_EQ(authlib_injector_url(), "https://a.example/agent.jar");
  EXPECT_EQ(mirror_modrinth_cdn_url("https://cdn.modrinth.com/data/a.jar"),
            "https://cdn.modrinth.com/data/a.jar");
  EXPECT_EQ(mirror_fabric_quilt_url("https://maven.fabricmc.net/net/x.jar"),
            "https://maven.fabricmc.net/net/x.jar");
  EXPECT_EQ(mirror_fabric_quilt_url("http://maven.quiltmc.org/repository/y.jar"),
            "https://q.example/repository/y.jar");
}

TEST_F(SettingsCommandsTest, FailedStorageTasksAnswerEmptyRecordsAndAreLogged) {
  test::write_file(game() / "versions" / "a.jar", "jar");
  installations::storage::set_installations_source([]() -> std::optional<std::vector<installations::storage::InstallationFolders>> {
    throw std::runtime_error("installations lock unusable");
  });
  const test::LogCapture logs;
  EXPECT_EQ(call("get_storage_info").body,
            R"({"installations":[],"versions_bytes":0,"assets_bytes":0,"libraries_bytes":0,)"
            R"("logs_bytes":0,"icons_bytes":0,"available_bytes":0})");
  EXPECT_EQ(call("get_cache_info").body,
            R"({"versions_bytes":0,"assets_bytes":0,"libraries_bytes":0,"logs_bytes":0})");
  EXPECT_EQ(call("clear_cache", R"({"options":[true,true,true,true]})").body, "null");
  EXPECT_TRUE(fs::exists(game() / "versions" / "a.jar"));

  std::vector<std::string> errors;
  for (const auto& r : logs.records()) {
    if (r.level == "error" && r.target == "Fernwick::config::common_storage") {
      errors.push_back(r.text);
    }
  }
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "get_storage_info blocking task failed: installations lock unusable",
                        "get_cache_info blocking task failed: installations lock unusable",
                        "clear_cache blocking task failed: installations lock unusable"}));
}

TEST_F(SettingsCommandsTest, StorageAndCacheFigures) {
  test::write_file(game() / "versions" / "a.jar", std::string(10, 'v'));
  test::write_file(game() / "assets" / "objects" / "ab" / "abcd", std::string(20, 'a'));
  test::write_file(game() / "libraries" / "l.jar", std::string(30, 'l'));
  test::write_file(data() / "icons" / "i.png", std::string(5, 'i'));
  const fs::path inst = home() / "inst";
  test::write_file(inst / "mods" / "m.jar", std::string(7, 'm'));
  test::write_file(inst / "mods" / ".hidden", "h");
  test::write_file(inst / "saves" / "World" / "level.dat", std::string(9, 'w'));
  test::write_file(inst / "logs" / "latest.log", std::string(4, 'g'));
  test::write_file(game() / "versions" / "1.20.1" / "1.20.1.jar", std::string(6, 'j'));
  installations::storage::set_installations_source([&] {
    return std::vector<installations::storage::InstallationFolders>{
        {"id-1", "One", serde::parse_value(R"({"type":"Url","value":"x"})"), "1.20.1", inst, game()},
        {"id-2", "Two", serde::Value(), "none", inst, game()}};
  });

  const installations::storage::StorageInfo info = serde::from_json<installations::storage::StorageInfo>(call("get_storage_info").body);
  EXPECT_EQ(info.versions_bytes, 16u);
  EXPECT_EQ(info.assets_bytes, 20u);
  EXPECT_EQ(info.libraries_bytes, 30u);
  EXPECT_EQ(info.icons_bytes, 5u);
  EXPECT_EQ(info.logs_bytes, 8u) << "a shared game directory counts once per installation";
  EXPECT_GT(info.available_bytes, 0u);
  ASSERT_EQ(info.installations.size(), 2u);
  EXPECT_EQ(info.installations[0].id, "id-1");
  EXPECT_EQ(serde::to_json(info.installations[0].icon), R"({"type":"Url","value":"x"})");
  EXPECT_EQ(info.installations[0].version_bytes, 6u);
  EXPECT_EQ(info.installations[0].mods,
            (std::vector<installations::storage::StorageFileEntry>{{"m.jar", (inst / "mods" / "m.jar").string(), 7}}));
  EXPECT_EQ(info.installations[0].worlds, (std::vector<installations::storage::StorageWorldEntry>{{"World", 9}}));
  EXPECT_TRUE(info.installations[1].icon.is_null());
  EXPECT_EQ(info.installations[1].version_bytes, 0u);

  EXPECT_EQ(call("get_cache_info").body,
            R"({"versions_bytes":16,"assets_bytes":20,"libraries_bytes":30,"logs_bytes":8})");
  EXPECT_EQ(call("clear_cache", R"({"options":{"versions":false,"assets":false,"libraries":false,"logs":true}})").body,
            "null");
  EXPECT_TRUE(fs::is_empty(inst / "logs"));
  EXPECT_TRUE(fs::exists(game() / "versions" / "a.jar"));
}

TEST_F(SettingsCommandsTest, ProxyCheckAnswersAnyStatusAndFailsOnlyWithoutAnAnswer) {
  test::FakeHttpServer server;
  server.on("GET", "/missing").reply(test::FakeResponse::text(404, "gone"));
  server.on("GET", "/auth").reply(test::FakeResponse::text(407, "proxy auth"));

  for (const auto& [path, status] : {std::pair{"/missing", "404"}, std::pair{"/auth", "407"}}) {
    const command::Answer answer =
        call("check_proxy_connection", R"({"url":")" + server.url(path) + R"("})");
    EXPECT_EQ(answer.kind, command::Answer::Kind::kJson) << answer.body;
    EXPECT_EQ(answer.body, status);
  }
  EXPECT_EQ(server.count("/missing"), 1u);

  const command::Answer bad = call("check_proxy_connection", R"({"url":"not a url"})");
  EXPECT_EQ(bad.kind, command::Answer::Kind::kError);
  EXPECT_EQ(bad.body, "builder error");
}

}  // namespace
}  // namespace fernwick::settings
