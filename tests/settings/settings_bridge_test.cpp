// The settings and storage commands of the built launcher, headless in a temporary home,
// reached through its page bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/launcher_process.h"
#include "support/wait_until.h"

namespace fernwick::test {
namespace {
namespace fs = std::filesystem;

// Each test gets a fresh home, and files written under it before a launcher is constructed are
// what that launcher finds at start. The home is a fixture member, so it outlives the launcher
// objects local to the test bodies.
class ConfigBridgeTest : public ::testing::Test {
 protected:
  fs::path data() const { return home_.path() / ".fernwick"; }
  fs::path common() const { return data() / "common.json"; }

  test::TempHome home_;
};

TEST_F(ConfigBridgeTest, GetCommonConfigAnswersWhatCommonJsonHolds) {
  LauncherProcess launcher;
  const auto reply = launcher.client().call("get_common_config");
  ASSERT_EQ(reply.status, 200u);
  EXPECT_TRUE(
      reply.body.starts_with(R"({"language":"ru-RU","after_launch_behavior":"keep_open",)"));
  // No common.json was written beforehand, so the equality also shows that the defaults were saved
  // to disk, byte for byte as they were answered.
  EXPECT_EQ(test::read_file(common()), reply.body);
}

TEST_F(ConfigBridgeTest, SaveKeepsTheStoredWindowGeometry) {
  // The members are spelled in the order the launcher writes them, which lets the checks below
  // look for the whole geometry as one piece of text.
  const std::string geometry =
      R"("window_size":{"height":900,"width":1300,"position":{"x":10,"y":20},"is_maximized":true})";
  test::write_file(common(), "{" + geometry + "}");
  LauncherProcess launcher;
  const auto client = launcher.client();
  // The page sends a geometry that differs in every value, along with a new language. The language
  // must be taken and the geometry ignored, both in the next answer and in the file.
  const auto saved = client.call(
      "save_common_config",
      R"({"config":{"language":"en-US","window_size":{"height":1,"width":2,"position":{"x":3,"y":4},"is_maximized":false}}})");
  ASSERT_EQ(saved.status, 200u) << saved.body;
  EXPECT_EQ(saved.body, "null");
  const std::string now = client.call("get_common_config").body;
  EXPECT_NE(now.find(R"("language":"en-US")"), std::string::npos);
  EXPECT_NE(now.find(geometry), std::string::npos) << now;
  EXPECT_NE(test::read_file(common()).find(geometry), std::string::npos);
}

TEST_F(ConfigBridgeTest, CorruptCommonJsonIsKeptAsideAndTheLauncherStartsOnDefaults) {
  // The text breaks off right after a key, as a half-written file would, so it can't be parsed.
  test::write_file(common(), R"({"language":"en-US","show_discord":)");
  LauncherProcess launcher;
  const auto client = launcher.client();
  const std::string config = client.call("get_common_config").body;
  EXPECT_TRUE(config.starts_with(R"({"language":"ru-RU",)")) << config;
  // Saving the defaults back must go through after the bad start, and it mustn't add a second kept
  // copy: the count below is taken after this save.
  EXPECT_EQ(client.call("save_common_config", "{\"config\":" + config + "}").body, "null");
  int kept = 0;
  // The kept file's name goes on after "corrupt-", so it is found by its prefix rather than by a
  // fixed path.
  for (const auto& e : fs::directory_iterator(data())) {
    if (e.path().filename().string().starts_with("common.json.corrupt-")) {
      ++kept;
      EXPECT_EQ(test::read_file(e.path()), R"({"language":"en-US","show_discord":)");
    }
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(test::read_file(common()), config);
}

// The network settings keys of common.json and of the page's answer, in the record's order.
std::vector<std::string> network_keys(const std::string& config) {
  // The ordered variant is needed because plain nlohmann::json sorts its keys, which would hide
  // the order being checked.
  const auto parsed = nlohmann::ordered_json::parse(config);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.at("network_settings").items()) keys.push_back(key);
  return keys;
}

// common.json as the last version wrote it, with the update the player put off after the proxy,
// reads; the launcher writes it again with the record's 28 members and keeps the put-off version
// for the window in a file of its own. An array of 29 network settings is refused, one of 28
// is the record.
TEST_F(ConfigBridgeTest, NetworkSettingsAreTheRecordsTwentyEightMembersAndALastVersionsFileReads) {
  const std::vector<std::string> record_keys = {
      "check_updates",           "update_channel",
      "request_timeout",         "pastebin_service",
      "pastebin_api_url",        "modrinth_api_key",
      "curseforge_api_key",      "modrinth_base_url",
      "curseforge_base_url",     "modrinth_cdn_base_url",
      "curseforge_cdn_base_url", "forge_files_base_url",
      "forge_maven_base_url",    "neoforge_maven_base_url",
      "fabric_meta_base_url",    "fabric_maven_base_url",
      "quilt_meta_base_url",     "quilt_maven_base_url",
      "fernwick_base_url",       "mojang_api_base_url",
      "mojang_session_base_url", "mojang_textures_base_url",
      "skins_api_base_url",      "social_base_url",
      "servers_base_url",        "authlib_injector_url",
      "microsoft_client_id",     "proxy_settings"};
  // Most of the 28 members are left out here, so the answer also shows that missing ones are
  // filled in, while "beta" shows that given ones are kept.
  test::write_file(
      common(),
      R"({"language":"en-US","network_settings":{"check_updates":true,"update_channel":"beta","request_timeout":10,"proxy_settings":{"proxy_type":"none","ip":null,"port":null,"login":null,"password":null},"update_later_version":"99.0.0"}})");
  LauncherProcess launcher;
  const auto client = launcher.client();
  const std::string answered = client.call("get_common_config").body;
  EXPECT_EQ(network_keys(answered), record_keys) << answered;
  EXPECT_EQ(nlohmann::json::parse(answered)["network_settings"]["update_channel"], "beta");
  EXPECT_EQ(test::read_file(common()), answered);
  EXPECT_EQ(test::read_file(data() / "update-later.json"), R"({"version":"99.0.0"})");

  auto config = nlohmann::json::parse(answered);
  nlohmann::json array = nlohmann::json::array();
  // The values are picked by record_keys because the array form is read by position, and config, a
  // plain json object, would yield its members alphabetically.
  for (const auto& key : record_keys) array.push_back(config["network_settings"][key]);
  // Index 1 is update_channel. Changing it from "beta" to "stable" proves that the save read the
  // array, since an ignored array would leave "beta" in the file.
  array[1] = "stable";
  config["network_settings"] = array;
  const auto saved = client.call("save_common_config", nlohmann::json{{"config", config}}.dump());
  EXPECT_EQ(saved.status, 200u) << saved.body;
  const std::string after_save = test::read_file(common());
  EXPECT_EQ(network_keys(after_save), record_keys);
  EXPECT_EQ(nlohmann::json::parse(after_save)["network_settings"]["update_channel"], "stable");

  // The same array with one element more must be refused whole, and the file must stay as the
  // previous save left it.
  config["network_settings"].push_back("99.0.0");
  const auto refused = client.call("save_common_config", nlohmann::json{{"config", config}}.dump());
  EXPECT_EQ(refused.status, 422u);
  EXPECT_EQ(
      refused.body,
      R"("invalid args `config` for command `save_common_config`: invalid length 29, expected fewer elements in array")");
  EXPECT_EQ(test::read_file(common()), after_save);
}

TEST_F(ConfigBridgeTest, ClearCacheWithAWrongOptionsShapeDeletesNothing) {
  const fs::path jar = home_.path() / ".minecraft" / "versions" / "1.20" / "1.20.jar";
  test::write_file(jar, "jar");
  LauncherProcess launcher;
  // With versions set to true, a request acted on before its options were fully checked would
  // delete the jar. The refusal has to come first, even though the fields that were sent are
  // valid.
  const auto reply =
      launcher.client().call("clear_cache", R"({"options":{"versions":true,"libraries":true}})");
  EXPECT_EQ(reply.status, 422u);
  EXPECT_EQ(reply.body,
            R"("invalid args `options` for command `clear_cache`: missing field `assets`")");
  EXPECT_TRUE(fs::exists(jar));
}

TEST_F(ConfigBridgeTest, AGamePathWithANulByteOrRelativeIsRefusedAndActsOnNothing) {
  const fs::path games = home_.path() / "games";
  test::write_file(games / "keep.txt", "mine");
  test::write_file(games / "versions" / "1.20" / "1.20.jar", "jar");
  const std::string cut = games.string() + R"(\u0000/x)";
  {
    LauncherProcess launcher;
    const auto client = launcher.client();
    const std::string before = test::read_file(common());
    // The second path is relative, and its meaning would depend on the launcher's working
    // directory.
    for (const std::string& path : {cut, std::string("games")}) {
      const auto saved = client.call(
          "save_common_config",
          R"({"config":{"minecraft_settings":{"default_game_path":")" + path + R"("}}})");
      EXPECT_EQ(saved.status, 422u) << path << ": " << saved.body;
      EXPECT_TRUE(saved.body.starts_with(R"("default_game_path: )")) << saved.body;
    }
    EXPECT_EQ(test::read_file(common()), before);
    // The first launcher is ended before common.json is replaced, so the next one reads the
    // planted path at its start.
    launcher.terminate();
  }
  // A common.json that already holds such a path (an older build saved it) empties nothing and
  // measures nothing.
  test::write_file(common(), R"({"minecraft_settings":{"default_game_path":")" + cut + R"("}})");
  LauncherProcess launcher;
  const auto client = launcher.client();
  const auto cleared =
      client.call("clear_cache",
                  R"({"options":{"versions":true,"assets":false,"libraries":false,"logs":false}})");
  EXPECT_EQ(cleared.body, "null");  // the storage commands log a failure and answer all the same
  // The jar under games/versions is three bytes long, so a versions_bytes of 3 would mean that the
  // cut path had been followed.
  EXPECT_EQ(client.call("get_cache_info").body,
            R"({"versions_bytes":0,"assets_bytes":0,"libraries_bytes":0,"logs_bytes":0})");
  EXPECT_TRUE(fs::exists(games / "keep.txt"));
  EXPECT_TRUE(fs::exists(games / "versions" / "1.20" / "1.20.jar"));
}

TEST_F(ConfigBridgeTest, TemporariesOfSavesKilledMidWriteAreRemovedAtStart) {
  test::write_file(common(), R"({"language":"en-US"})");
  // A leftover of an interrupted save sits beside the real file, its name extended by ".tmp-" and
  // a suffix.
  const fs::path stale = data() / "common.json.tmp-00c0ffee00c0ffee";
  test::write_file(stale, R"({"language":)");
  LauncherProcess launcher;
  // The removal is polled for, since it need not be finished by the time the launcher object is
  // ready. The settings themselves must still come from the intact common.json.
  EXPECT_TRUE(test::wait_until([&] { return !fs::exists(stale); })) << "still there: " << stale;
  EXPECT_NE(launcher.client().call("get_common_config").body.find(R"("language":"en-US")"),
            std::string::npos);
}

}  // namespace
}  // namespace fernwick::test
