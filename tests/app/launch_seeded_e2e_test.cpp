// Launches of the built launcher whose installation, accounts and records were seeded on disk the
// way a player's disk holds them (restored from a backup, written by an older version, left by a
// modpack update), not made by our own commands; and a launcher that goes away while its game
// runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/content_stores.h"
#include "store/snapshot_paths.h"
#include "store/snapshot_records.h"
#include "store/snapshots.h"
#include "installations/registry/installation_configuration.h"
#include "serde/json.h"
#include "support/fakes/fake_game_version.h"
#include "support/files.h"
#include "support/launcher_events.h"
#include "support/launcher_process.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kAccount = "0b7c2a4e-1111-4222-8333-444455556666";

fs::path home() { return fs::path(std::getenv("HOME")); }
fs::path data_dir() { return home() / ".fernwick"; }
fs::path game_dir() { return data_dir() / "installations" / "restored"; }

/// The fake game's record ("key=value" lines), empty until it wrote it.
std::vector<std::string> record(const fs::path& folder) {
  std::ifstream in(folder / "fake-game-record.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::int64_t milliseconds_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class LaunchSeededE2eTest : public ::testing::Test {
 protected:
  LaunchSeededE2eTest() {
    serve_fake_game_version(fake_, FERNWICK_FAKE_GAME_JAR);
    ::setenv("FERNWICK_HOST_MAP", fake_game_host_map(fake_.base()).c_str(), 1);
  }
  ~LaunchSeededE2eTest() override {
    ::unsetenv("FERNWICK_HOST_MAP");
    if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  }

  /// installations.json holding one installation "restored" of the fake version, whose own
  /// folder is not on disk, and profiles.json holding one offline account.
  void seed(serde::uint128 installation_played, std::int64_t account_played) {
    installations::registry::Installation restored;
    restored.id = "restored";
    restored.name = "Restored";
    restored.version = kFakeGameVersion;
    restored.version_type = "release";
    restored.played_time = installation_played;
    installations::registry::InstallationConfiguration config;
    config.installations.push_back(restored);
    config.current_installation = "restored";
    write_file(data_dir() / "installations.json", serde::to_json(config));
    write_file(data_dir() / "profiles.json",
               R"({"accounts":[{"type":"Free","username":"Player","unique_id":")" +
                   std::string(kAccount) + R"(","played_time":)" + std::to_string(account_played) +
                   R"(,"created_at":"2025-01-01T00:00:00Z","last_played":null}],)"
                   R"("current_profile":")" +
                   kAccount + R"("})");
  }

  /// Starts the launcher and waits until it has read the version list.
  void start() {
    launcher_ = std::make_unique<LauncherProcess>();
    events_ = std::make_unique<LauncherEvents>(*launcher_);
    ASSERT_TRUE(eventually([&] { return client().call("has_launcher_start").body == "true"; },
                           "launcher:start"));
    ASSERT_TRUE(eventually(
        [&] { return client().call("get_minecraft_latest_version").body == "\"fake-1\""; },
        "the version list"));
  }

  [[nodiscard]] BridgeClient client() const { return launcher_->client(); }

  /// How often the installation went idle, the last word of each launch.
  [[nodiscard]] std::size_t idles() const {
    std::size_t count = 0;
    for (const auto& state : events_->payloads("game_manager:state"))
      count += state[0] == "restored" && state[1] == "Idle";
    return count;
  }

  /// Starts the installation and waits for its launch to end.
  void play() {
    const auto before = idles();
    ASSERT_EQ(client().call("start_minecraft", R"({"installation":"restored"})").body, "null");
    ASSERT_TRUE(eventually([&] { return idles() > before; }, "the end of the launch"));
  }

  /// Starts the launcher and plays a game that crashes; answers what `modpack:update_failed`
  /// told the page.
  json crash_soon_after_the_update() {
    write_file(game_dir() / "fake-game-script.txt",
               "err Exception in thread \"main\" java.lang.NoClassDefFoundError: broken/Mod\n"
               "exit 1\n");
    start();
    if (HasFatalFailure()) return {};
    play();
    if (HasFatalFailure()) return {};
    EXPECT_TRUE(eventually([&] { return !events_->payloads("modpack:update_failed").empty(); },
                           "modpack:update_failed"));
    const auto failed = events_->payloads("modpack:update_failed");
    return failed.empty() ? json() : failed[0];
  }

  TempHome home_;
  FakeVersionServer fake_{FERNWICK_VERSION_SOURCES};
  std::unique_ptr<LauncherProcess> launcher_;
  std::unique_ptr<LauncherEvents> events_;
};

// installations.json restored from a backup without the installation's folder: the launch makes
// the folder before the game starts in it. Totals near their limit (written by an older version)
// stay at the limit instead of wrapping. The game loads the natives of its Java's processor, not
// whatever folder lies first in the version's natives folder.
TEST_F(LaunchSeededE2eTest, ARestoredInstallationStartsInAFreshFolderAndItsTotalsHold) {
  const serde::uint128 most = ~serde::uint128{0};
  seed(most - 1, std::numeric_limits<std::int64_t>::max() - 1);
  const fs::path natives = home() / ".minecraft" / "versions" / kFakeGameVersion / "natives";
  fs::create_directories(natives / "natives-a-first");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_FALSE(fs::exists(game_dir()));

  ASSERT_NO_FATAL_FAILURE(play());
  EXPECT_TRUE(events_->payloads("game:error").empty());
  const auto started = record(game_dir());
  ASSERT_FALSE(started.empty());
  EXPECT_NE(std::ranges::find(started, "cwd=" + game_dir().string()), started.end());
  for (const char* folder : {"mods", "resourcepacks", "shaderpacks", "saves"})
    EXPECT_TRUE(fs::is_directory(game_dir() / folder)) << folder;
#if defined(__aarch64__)
  const std::string classifier = "natives-linux-arm64";
#else
  const std::string classifier = "natives-linux";
#endif
  EXPECT_NE(
      std::ranges::find(started, "jvm=-Djava.library.path=" + (natives / classifier).string()),
      started.end());

  // A 128-bit total: compared as the text the launcher writes.
  EXPECT_NE(client()
                .call("get_installation", R"({"id":"restored"})")
                .body.find(R"("played_time":340282366920938463463374607431768211455,)"),
            std::string::npos);
  const json accounts = json::parse(client().call("get_all_accounts").body);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].at("played_time").get<std::int64_t>(),
            std::numeric_limits<std::int64_t>::max());
  launcher_->terminate();
}

// A modpack update left its pending record: a crash within three days of it marks the update as
// failed and tells the page; a later clean end settles the record.
TEST_F(LaunchSeededE2eTest, ACrashSoonAfterAModpackUpdateMarksTheUpdateFailed) {
  seed(0, 0);
  store::PendingRollback pending;
  pending.installation_id = "restored";
  pending.installation_name = "Restored";
  pending.snapshot_id = "1700000000000-update";
  pending.modpack_name = "Pack";
  pending.from_version = "1.0";
  pending.to_version = "1.1";
  pending.applied_at = static_cast<std::uint64_t>(milliseconds_now() - 3'600'000);
  const store::SnapshotPaths paths(data_dir() / "snapshots");
  write_file(paths.pending_file("restored"), serde::to_json(pending));
  const json failed = crash_soon_after_the_update();
  ASSERT_TRUE(failed.is_object());
  EXPECT_EQ(failed.at("installation_id"), "restored");
  EXPECT_EQ(failed.at("applied_at"), pending.applied_at);
  EXPECT_GE(failed.at("crashed_at").get<std::uint64_t>(), pending.applied_at);
  EXPECT_NE(failed.at("failure").get<std::string>().find("NoClassDefFoundError"),
            std::string::npos);
  const json listed = json::parse(client().call("pending_modpack_rollbacks").body);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], failed);

  write_file(game_dir() / "fake-game-script.txt", "exit 0\n");
  ASSERT_NO_FATAL_FAILURE(play());
  ASSERT_TRUE(eventually([&] { return client().call("pending_modpack_rollbacks").body == "[]"; },
                         "the settled record"));
  EXPECT_EQ(events_->payloads("modpack:update_failed").size(), 1u);
  launcher_->terminate();
}

// The game crashed soon after a modpack update that kept a copy of the worlds, and the player
// takes the offer to go back (the restore of the pending record's snapshot): the worlds the
// snapshot holds come back as they were, the world made since and a linked one stay.
TEST_F(LaunchSeededE2eTest, GoingBackAfterACrashKeepsTheWorldsMadeSince) {
  seed(0, 0);
  const auto saves = game_dir() / "saves";
  write_file(saves / "Мир" / "level.dat", "до обновления");
  write_file(saves / "World" / "level.dat", "before the update");
  store::PendingRollback pending{.installation_id = "restored",
                                 .installation_name = "Restored",
                                 .modpack_name = "Pack",
                                 .from_version = "1.0",
                                 .to_version = "1.1"};
  {
    store::ContentStores stores(data_dir());
    store::Snapshots snapshots(stores, [] { return false; });
    const auto snapshot = snapshots.take({.installation_id = "restored",
                                          .game_dir = game_dir(),
                                          .version = kFakeGameVersion,
                                          .version_type = "release",
                                          .reason = "modpack_update",
                                          .label = "1.0",
                                          .include_saves = true});
    pending.snapshot_id = snapshot.id;
    pending.applied_at = snapshot.created_at;
    snapshots.record_pending(pending);
  }
  write_file(saves / "Мир" / "level.dat", "после обновления");
  write_file(saves / "Новый мир" / "level.dat", "сделан после обновления");
  write_file(home() / "Мои миры" / "Остров" / "level.dat", "остров");
  fs::create_directory_symlink(home() / "Мои миры" / "Остров", saves / "Остров");
  const json failed = crash_soon_after_the_update();
  ASSERT_TRUE(failed.is_object());
  ASSERT_EQ(failed.at("snapshot_id"), pending.snapshot_id);

  // What the offer names and then restores.
  const json listed =
      json::parse(client().call("list_installation_snapshots", R"({"id":"restored"})").body);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].at("worlds"), json::array({"World", "Мир"}));
  const auto restored =
      client().call("restore_installation_snapshot",
                    json{{"id", "restored"}, {"snapshotId", failed.at("snapshot_id")}}.dump());
  ASSERT_EQ(restored.status, 200u) << restored.body;
  EXPECT_EQ(read_file(saves / "Мир" / "level.dat"), "до обновления");
  EXPECT_EQ(read_file(saves / "World" / "level.dat"), "before the update");
  EXPECT_EQ(read_file(saves / "Новый мир" / "level.dat"), "сделан после обновления");
  EXPECT_TRUE(fs::is_symlink(saves / "Остров"));
  EXPECT_EQ(read_file(home() / "Мои миры" / "Остров" / "level.dat"), "остров");
  EXPECT_EQ(client().call("pending_modpack_rollbacks").body, "[]");
  launcher_->terminate();
}

// The game keeps nothing of the launcher but its three standard streams: a launcher that was
// killed while the game runs starts again at once, its single-instance socket and all.
TEST_F(LaunchSeededE2eTest, ALauncherKilledWhileItsGameRunsStartsAgain) {
  seed(0, 0);
  write_file(game_dir() / "fake-game-script.txt", "out Still here\nwait\n");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(client().call("start_minecraft", R"({"installation":"restored"})").body, "null");
  ASSERT_TRUE(eventually([&] { return events_->has("game:log", "Still here"); }, "the game"));
  const auto started = record(game_dir());
  ASSERT_FALSE(started.empty());
  const int game = std::stoi(started.front().substr(4));
  // The game waits for ever: it goes with the test, however the test ends.
  const std::unique_ptr<const int, void (*)(const int*)> ends_with_the_test(
      &game, [](const int* pid) {
        ::kill(-*pid, SIGKILL);
        ::kill(*pid, SIGKILL);
      });

  ::kill(launcher_->pid(), SIGKILL);
  launcher_->wait_for_exit();
  ASSERT_EQ(::kill(game, 0), 0) << "the game should outlive its launcher";
  fs::remove(LauncherProcess::bridge_file());
  events_.reset();
  launcher_.reset();
  LauncherProcess again;
  EXPECT_TRUE(eventually([&] { return again.client().call("has_launcher_start").body == "true"; },
                         "the second launcher"));
  again.terminate();
  EXPECT_EQ(read_file(LauncherProcess::log_file()).find("Failed to listen for further launches"),
            std::string::npos);
}

// A server to join holding a NUL, written on disk by hand or by another program (an
// installation's own, or the launcher-wide default), is left out when the file is loaded, with
// one warning naming it: the game starts, joining no server, and the rest of the file stays.
TEST_F(LaunchSeededE2eTest, AServerHoldingANulOnDiskIsLeftOutAndTheGameStarts) {
  const std::string nul_inside = std::string("play.example.org") + '\0' + "--evil";
  const struct {
    const char* file;
    const char* warning;
  } cases[] = {
      {"installations.json",
       "[Fernwick::installation][WARN] Not loading server of installation restored: text contains "
       "a NUL byte"},
      {"common.json", "[Fernwick::api::config][WARN] Not loading connect_to_server of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    seed(0, 0);
    json installations = json::parse(read_file(data_dir() / "installations.json"));
    json common = {{"minecraft_settings", {{"show_snapshots", true}}}};
    if (std::string(c.file) == "installations.json") {
      installations["installations"][0]["other_settings"]["server"] = nul_inside;
      installations["installations"][0]["other_settings"]["description"] = "kept";
    } else {
      common["minecraft_settings"]["connect_to_server"] = nul_inside;
    }
    write_file(data_dir() / "installations.json", installations.dump());
    write_file(data_dir() / "common.json", common.dump());
    ASSERT_NO_FATAL_FAILURE(start());

    const json installation =
        json::parse(client().call("get_installation", R"({"id":"restored"})").body);
    EXPECT_EQ(installation.at("other_settings").at("server"), nullptr);
    EXPECT_EQ(installation.at("other_settings").at("description"),
              installations["installations"][0]["other_settings"].value("description", json()));
    const json settings =
        json::parse(client().call("get_common_config").body).at("minecraft_settings");
    EXPECT_EQ(settings.at("connect_to_server"), nullptr);
    EXPECT_EQ(settings.at("show_snapshots"), true);
    const std::string log = read_file(LauncherProcess::log_file());
    const auto warned = log.find(c.warning);
    EXPECT_NE(warned, std::string::npos) << log;
    EXPECT_EQ(log.find(c.warning, warned + 1), std::string::npos) << "warned twice";

    ASSERT_NO_FATAL_FAILURE(play());
    EXPECT_EQ(events_->payloads("game:error"), std::vector<json>());
    EXPECT_FALSE(record(game_dir()).empty());
    launcher_->terminate();
  }
}

}  // namespace
}  // namespace fernwick::test
