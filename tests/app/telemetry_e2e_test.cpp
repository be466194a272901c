// Analytics and the self-update of the built launcher, against loopback fakes of the product
// service (behind the host map) and of the IP-information service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/fake_http_server.h"
#include "support/fake_proxy.h"
#include "support/fake_websocket_server.h"
#include "support/files.h"
#include "support/launcher_process.h"
#include "support/minisign_cli.h"
#include "support/temp_home.h"

namespace fernwick::test {
namespace {

// Each test prepares a temporary home, starts the launcher as a child process against it, drives
// it with named calls through its client and then checks what the fakes recorded and which files
// were left. Settings, the update key and the AppImage have to be on disk before the
// LauncherProcess is constructed, because construction is what starts the launcher. The update
// tests share one helper that signs and serves an offer; the telemetry tests compare request
// counts, so they first wait for a recorded event or stage.
constexpr const char* kEventPath = "/api/v1/core/public/analytics/event";
// The last segment is the running launcher's own version, the same 2.0.7 that the tests expect as
// `currentVersion`. When the launcher's version changes, this path has to change with it, or the
// fake has no reply at the address the check asks for.
constexpr const char* kCheckPath =
    "/api/v1/updater/public/new-updater/check/stable/linux/x86_64/2.0.7";

// The launcher is a local of each test while the home and the fakes are members, so the process
// object is destroyed before the servers it talks to and the folder it writes in.
class TelemetryE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.on("POST", kEventPath).reply(FakeResponse::status_only(204));
    service_.on("GET", "/json").reply(FakeResponse::json(R"({"ip":"203.0.113.7","country":"DE"})"));
    // The handler stays in its read loop for as long as the peer delivers messages. Its return
    // ends the session, which is what lets a test wait on `finished_sessions()` for the launcher's
    // side to close.
    socket_.on_connection([](FakeWebSocketPeer& peer) {
      while (peer.read()) {
      }
    });
  }

  LauncherProcess::Environment environment(
      std::vector<std::pair<std::string, std::string>> more = {}) {
    // Both https hosts lead to `service_`, so the analytics path and the IP lookup's `/json` are
    // counted on one server. The websocket needs an entry of its own because the scheme is part of
    // the mapped address.
    const std::string map =
        "https://api.fernwick.app=" + service_.url("") + ";https://ipinfo.io=" + service_.url("") +
        ";wss://api.fernwick.app=" + socket_.url("") + ";" + LauncherProcess::offline_host_map();
    more.emplace_back("FERNWICK_HOST_MAP", map);
    return more;
  }

  // Replaces the whole common.json, so settings written earlier are lost; a test that needs more
  // than these two writes the file itself.
  void write_settings(bool telemetry) {
    nlohmann::json config = {{"enable_telemetry", telemetry}, {"show_discord", false}};
    write_file(home_.path() / ".fernwick" / "common.json", config.dump());
  }

  // Asks the running launcher for its timeline on each call, so a polling caller sees stages
  // recorded since the last one.
  static std::vector<std::string> stages(const LauncherProcess& launcher) {
    std::vector<std::string> names;
    // The parsed array itself is the range, which keeps it alive for the whole loop. Looping over
    // a member of it, such as `parse(...)["x"]`, would leave a dangling reference before C++23.
    for (const auto& entry :
         nlohmann::json::parse(launcher.client().call("startup_timeline").body)) {
      names.push_back(entry["name"]);
    }
    return names;
  }

  static bool has_stage(const LauncherProcess& launcher, std::string_view stage) {
    const auto names = stages(launcher);
    return std::ranges::find(names, stage) != names.end();
  }

  TempHome home_;
  FakeHttpServer service_;
  FakeWebSocketServer socket_;
};

TEST_F(TelemetryE2eTest, TheStartEventAndTheWebsocketCarryOneDeviceIdAndStopWithTelemetry) {
  write_settings(true);
  LauncherProcess launcher({}, environment());
  ASSERT_TRUE(eventually([&] { return service_.count(kEventPath) == 1; }, "the start event"));
  // The address and country expected below are the ones the fake `/json` reply gives, so they show
  // that the lookup's answer reached the event.
  const auto event = nlohmann::json::parse(service_.requests(kEventPath)[0].body);
  EXPECT_EQ(event["analyticsType"], "LAUNCHER_START");
  EXPECT_EQ(event["data"]["launcherVersion"], "2.0.7");
  EXPECT_EQ(event["data"]["ipAddress"], "203.0.113.7");
  EXPECT_EQ(event["data"]["country"], "DE");
  EXPECT_EQ(event["data"]["channel"], "stable");
  const std::string hwid = event["data"]["hwid"];
  EXPECT_EQ(hwid.size(), 64u);
  ASSERT_TRUE(eventually([&] { return socket_.upgrades().size() == 1; }, "the websocket"));
  EXPECT_EQ(socket_.upgrades()[0].header("X-Launcher-HWID"), hwid);
  ASSERT_TRUE(eventually(
      [&] {
        return has_stage(launcher, "hardware_info_sent") &&
               has_stage(launcher, "websocket_connected");
      },
      "the analytics stages"));

  // The full configuration is fetched, changed in one field and sent back, so the save differs
  // from the current settings in telemetry alone.
  auto config = nlohmann::json::parse(launcher.client().call("get_common_config").body);
  config["enable_telemetry"] = false;
  const auto saved =
      launcher.client().call("save_common_config", nlohmann::json{{"config", config}}.dump());
  EXPECT_EQ(saved.body, "null");
  // Closed by the save itself, not at the connection's next failure.
  ASSERT_TRUE(eventually([&] { return socket_.finished_sessions() == 1; }, "the closed websocket"));
  // Still one upgrade: the closed connection was not opened again. The same check after the exit
  // covers the time up to the end of the process.
  EXPECT_EQ(socket_.upgrades().size(), 1u);
  EXPECT_EQ(launcher.terminate().code, 0);
  EXPECT_EQ(socket_.upgrades().size(), 1u);
}

TEST_F(TelemetryE2eTest, WithTelemetryOffNothingIsSentAndTheStagesAreStillRecorded) {
  write_settings(false);
  LauncherProcess launcher({}, environment());
  // Waiting for both stages gives the zero counts below their meaning; without it they could pass
  // just because the launcher had not got that far.
  ASSERT_TRUE(eventually(
      [&] {
        return has_stage(launcher, "hardware_info_sent") &&
               has_stage(launcher, "websocket_connected");
      },
      "the analytics stages"));
  EXPECT_EQ(launcher.terminate().code, 0);
  // The version lists ask the same service at start; the analytics ask nothing.
  EXPECT_EQ(service_.count(kEventPath), 0u);
  EXPECT_EQ(service_.count("/json"), 0u);
  EXPECT_EQ(socket_.connections(), 0u);
}

// Offers `offered` (2.1.0) from `server`: a fake AppImage signed with a key pair made here,
// whose public key goes into service-keys.json, the signature's trusted comment naming
// `signed_version`. Answers the bytes offered.
std::string offer_signed_update(FakeHttpServer& server, const TempHome& home,
                                const TempFolder& keys, const std::string& offered = "2.1.0",
                                const std::string& signed_version = "2.1.0") {
  MinisignCli signer(keys.path());
  write_file(home.path() / ".fernwick" / "service-keys.json",
             nlohmann::json{{"updater_public_key", signer.public_key_setting()}}.dump());
  // The content and the trusted comment both follow `signed_version`, while the record announces
  // `offered`. With "99.0.1" and "1.0.0" the result is a properly signed 1.0.0 build advertised as
  // 99.0.1.
  const std::string update = fake_appimage("launcher " + signed_version);
  write_file(keys / "update.AppImage", update);
  // Minisign's signature also covers the trusted comment, so the version in it cannot be altered
  // without breaking verification.
  const std::string signature =
      signer.sign(keys / "update.AppImage", false,
                  "timestamp:1766000000\tfile:Fernwick.AppImage\tversion:" + signed_version);
  const std::string record =
      nlohmann::json{
          {"version", offered},
          {"notes", "Faster"},
          {"platforms",
           {{"linux-x86_64",
             {{"url", server.url("/files/Fernwick.AppImage")}, {"signature", base64(signature)}}}}}}
          .dump();
  server.on("GET", kCheckPath).reply(FakeResponse::json(record));
  server.on("GET", "/files/Fernwick.AppImage").reply(FakeResponse::text(200, update));
  return update;
}

TEST_F(TelemetryE2eTest, AnOfferedUpdateReplacesTheAppImageItRunsFrom) {
  write_settings(false);
  TempFolder keys;
  const std::string update = offer_signed_update(service_, home_, keys);
  const auto appimage = home_.path() / "Applications" / "Fernwick.AppImage";
  write_file(appimage, "launcher 2.0.7");
  // APPIMAGE names the file the launcher takes itself to run from, and so the one an install
  // replaces.
  LauncherProcess launcher({}, environment({{"APPIMAGE", appimage.string()}}));
  EXPECT_EQ(launcher.client().call("updater_install_support").body, "\"supported\"");
  EXPECT_EQ(launcher.client().call("check_for_update").body,
            R"({"version":"2.1.0","currentVersion":"2.0.7","notes":"Faster"})");
  // The answer comes once the file is in place: the next line reads it without waiting.
  EXPECT_EQ(launcher.client().call("download_and_install_update").body, "null");
  EXPECT_EQ(read_file(appimage), update);
  EXPECT_EQ(launcher.terminate().code, 0);
}

// As the launcher ships, the key updates are signed with is empty: an AppImage is offered the
// update, but its install is refused before anything is downloaded and the AppImage stays.
TEST_F(TelemetryE2eTest, WithTheShippedEmptyKeyAnOfferedUpdateIsNeverDownloaded) {
  write_settings(false);
  TempFolder keys;
  offer_signed_update(service_, home_, keys);
  const auto service_keys = home_.path() / ".fernwick" / "service-keys.json";
  // Drops the key file the helper wrote, so the launcher creates its own at start; the read below
  // relies on that.
  std::filesystem::remove(service_keys);
  const auto appimage = home_.path() / "Applications" / "Fernwick.AppImage";
  write_file(appimage, "launcher 2.0.7");
  LauncherProcess launcher({}, environment({{"APPIMAGE", appimage.string()}}));
  EXPECT_EQ(nlohmann::json::parse(read_file(service_keys))["updater_public_key"], "");
  EXPECT_EQ(launcher.client().call("check_for_update").body,
            R"({"version":"2.1.0","currentVersion":"2.0.7","notes":"Faster"})");
  const auto refused = launcher.client().call("download_and_install_update");
  EXPECT_EQ(refused.status, 422u);
  // The body is a JSON string, hence the quote inside the expected prefix.
  EXPECT_TRUE(refused.body.starts_with(R"("update install failed: )")) << refused.body;
  EXPECT_EQ(service_.count("/files/Fernwick.AppImage"), 0u);
  EXPECT_EQ(read_file(appimage), "launcher 2.0.7");
  EXPECT_EQ(launcher.terminate().code, 0);
}

TEST_F(TelemetryE2eTest, AGenuineOlderBuildOfferedAsNewerIsRefusedAndTheAppImageStays) {
  write_settings(false);
  TempFolder keys;
  // The key matches and the signature is valid, so the refusal can come only from comparing the
  // two versions.
  offer_signed_update(service_, home_, keys, "99.0.1", "1.0.0");
  const auto appimage = home_.path() / "Applications" / "Fernwick.AppImage";
  write_file(appimage, "launcher 2.0.7");
  LauncherProcess launcher({}, environment({{"APPIMAGE", appimage.string()}}));
  EXPECT_EQ(launcher.client().call("check_for_update").body,
            R"({"version":"99.0.1","currentVersion":"2.0.7","notes":"Faster"})");
  const auto answer = launcher.client().call("download_and_install_update");
  EXPECT_EQ(nlohmann::json::parse(answer.body),
            "update install failed: the signature is for version `1.0.0`, not the offered "
            "`99.0.1`");
  EXPECT_EQ(read_file(appimage), "launcher 2.0.7");
  // One entry means that no downloaded or temporary file was left beside the AppImage.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(appimage.parent_path()), {}), 1);
  EXPECT_EQ(launcher.terminate().code, 0);
}

TEST_F(TelemetryE2eTest, TheUpdateCheckAndItsDownloadGoThroughTheLaunchersProxy) {
  // The update service on another loopback address, so that the proxy is not bypassed.
  FakeHttpServer updates({.address = "127.0.0.2"});
  FakeProxy proxy;
  nlohmann::json config = {
      {"enable_telemetry", false},
      {"show_discord", false},
      {"network_settings",
       {{"proxy_settings",
         {{"proxy_type", "http"}, {"ip", proxy.address()}, {"port", proxy.port()}}}}}};
  write_file(home_.path() / ".fernwick" / "common.json", config.dump());
  TempFolder keys;
  const std::string update = offer_signed_update(updates, home_, keys);
  const auto appimage = home_.path() / "Applications" / "Fernwick.AppImage";
  write_file(appimage, "launcher 2.0.7");
  // Built without `environment()`, which would map the service to `service_` instead of `updates`.
  LauncherProcess launcher(
      {}, {{"APPIMAGE", appimage.string()},
           {"FERNWICK_HOST_MAP", "https://api.fernwick.app=" + updates.url("") + ";" +
                                     LauncherProcess::offline_host_map()}});
  // No `check_for_update` comes first: the install makes the check request itself, and the proxy's
  // records must show both addresses.
  EXPECT_EQ(launcher.client().call("download_and_install_update").body, "null");
  EXPECT_EQ(read_file(appimage), update);
  std::vector<std::string> through_proxy;
  for (const auto& record : proxy.records()) through_proxy.push_back(record.target);
  // A superset, since other requests of the launcher may pass through the proxy too.
  EXPECT_THAT(through_proxy, ::testing::IsSupersetOf({updates.url(kCheckPath),
                                                      updates.url("/files/Fernwick.AppImage")}));
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  EXPECT_EQ(launcher.terminate().code, 0);
}

}  // namespace
}  // namespace fernwick::test
