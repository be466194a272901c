// A game launch of the built launcher, headless in a temporary home, through the page bridge:
// the game's fixed addresses lead to a loopback fake that serves one version whose client jar is
// the fake game.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "support/fakes/fake_game_version.h"
#include "support/files.h"
#include "support/installation_json.h"
#include "support/launcher_events.h"
#include "support/launcher_process.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kVersion = kFakeGameVersion;

fs::path data_dir() { return fs::path(std::getenv("HOME")) / ".fernwick"; }

class GameLaunchE2eTest : public ::testing::Test {
 protected:
  GameLaunchE2eTest() {
    serve_fake_game_version(fake_, FERNWICK_FAKE_GAME_JAR);
    const std::string base = fake_.base();
    ::setenv("FERNWICK_HOST_MAP", fake_game_host_map(base).c_str(), 1);
    write_file(data_dir() / "common.json",
               R"({"network_settings":{"forge_files_base_url":")" + base +
                   R"(/","fabric_meta_base_url":")" + base + R"(","quilt_meta_base_url":")" + base +
                   R"(","neoforge_maven_base_url":")" + base + R"("}})");
  }
  ~GameLaunchE2eTest() override {
    ::unsetenv("FERNWICK_HOST_MAP");
    if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  }

  /// The fake game's record ("key=value" lines), empty until it wrote it.
  static std::vector<std::string> record(const fs::path& game_dir) {
    std::ifstream in(game_dir / "fake-game-record.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempHome home_;
  FakeVersionServer fake_{FERNWICK_VERSION_SOURCES};
};

TEST_F(GameLaunchE2eTest, StartDownloadsRunsStreamsAndStopsTheFakeGame) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  LauncherEvents events(launcher);
  ASSERT_TRUE(
      eventually([&] { return client.call("get_minecraft_latest_version").body == "\"fake-1\""; },
                 "the version list"));

  // Nothing to start yet: no installation, then no account.
  EXPECT_EQ(client.call("start_minecraft", R"({"installation":"ghost"})").body, "null");
  ASSERT_TRUE(eventually([&] { return events.has("game:error", "Installation ghost not found"); },
                         "ghost"));
  EXPECT_EQ(events.states("ghost").back(), "Idle");

  const auto added = client.call(
      "add_installation", json{{"installation", new_installation_json("Fake", kVersion)}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = json::parse(added.body).at("id");
  const fs::path game_dir = data_dir() / "installations" / id;
  ASSERT_EQ(client.call("add_free_account", R"({"name":"Player"})").status, 200);
  const json account = json::parse(client.call("get_current_profile").body);
  const std::string uuid = account.at("unique_id");
  write_file(game_dir / "fake-game-script.txt",
             "out Hello from the fake game\n"
             "out [Server thread/INFO]: Started serving on 41234\n"
             "wait\n");

  EXPECT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  ASSERT_TRUE(
      eventually([&] { return events.has("game:log", "Hello from the fake game"); }, "game:log"));
  EXPECT_FALSE(events.payloads("downloader:progress").empty());
  EXPECT_EQ(fake_.server().count("/v1/objects/fake/client.jar"), 1u);

  // The game runs with the account's name, its version and the offline token (its own uuid).
  ASSERT_TRUE(eventually([&] { return !record(game_dir).empty(); }, "the fake game's record"));
  const auto started = record(game_dir);
  const std::vector<std::string> expected_lines = {
      "arg=--username", "arg=Player",  "arg=--version",           "arg=fake-1",
      "arg=--uuid",     "arg=" + uuid, "cwd=" + game_dir.string()};
  for (const auto& expected : expected_lines) {
    EXPECT_NE(std::ranges::find(started, expected), started.end()) << expected;
  }
  ASSERT_TRUE(eventually(
      [&] {
        return read_file(LauncherProcess::log_file()).find("on port 41234") != std::string::npos;
      },
      "the LAN port"));
  EXPECT_EQ(client.call("get_game_state").body, json(json::object({{id, "Running"}})).dump());
  // A running installation stays where it is.
  EXPECT_EQ(client.call("remove_installation", json{{"id", id}}.dump()).body,
            json("Installation " + id + " is busy").dump());
  EXPECT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  ASSERT_TRUE(eventually(
      [&] {
        return events.has("game:error",
                          "Installation " + id + " is already being launched or running");
      },
      "the refused second start"));

  const int pid = std::stoi(started.front().substr(4));
  EXPECT_EQ(client.call("stop_minecraft", json{{"installation", id}}.dump()).body, "null");
  ASSERT_TRUE(eventually([&] { return ::kill(pid, 0) != 0; }, "the end of the fake game"));
  ASSERT_TRUE(
      eventually([&] { return !events.payloads("profile:played_time").empty(); }, "play time"));
  const std::vector<std::string> in_order = {"Downloading", "Processing", "Running", "Idle"};
  EXPECT_EQ(events.states(id), in_order);

  ASSERT_EQ(events.payloads("installation:played_time").size(), 1u);
  const json credited = events.payloads("installation:played_time")[0];
  EXPECT_EQ(credited[0], id);
  EXPECT_GT(credited[1].get<std::uint64_t>(), 0u);
  const json stored = json::parse(client.call("get_installation", json{{"id", id}}.dump()).body);
  EXPECT_EQ(stored.at("played_time"), credited[1]);
  EXPECT_GT(stored.at("last_launch_time").get<std::uint64_t>(), 0u);
  EXPECT_EQ(events.payloads("profile:played_time")[0][0], uuid);
  EXPECT_GT(events.payloads("profile:played_time")[0][1].get<std::int64_t>(), 0);
  launcher.terminate();
}

}  // namespace
}  // namespace fernwick::test
