// The version lists of the built launcher, headless in a temporary home, against a loopback fake
// of the six sources: the game list and the OptiFine list reached through FERNWICK_HOST_MAP, the
// Forge, Fabric, Quilt and NeoForge services through the settings' base URLs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>

#include "fake_sources.h"
#include "support/files.h"
#include "support/launcher_process.h"
#include "support/run_async.h"
#include "support/wait_until.h"

namespace fernwick::game::versions {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::LauncherProcess;

class VersionsBridgeTest : public ::testing::Test {
 protected:
  VersionsBridgeTest() {
    const std::string base = fake_.base();
    ::setenv(
        "FERNWICK_HOST_MAP",
        ("https://piston-meta.mojang.com=" + base + ";https://api.fernwick.app=" + base).c_str(),
        1);
    point_loader_lists_at(base);
  }
  ~VersionsBridgeTest() override { ::unsetenv("FERNWICK_HOST_MAP"); }

  // The Fabric and Quilt lists asked of `loader_meta`, Forge's and NeoForge's of the fake.
  void point_loader_lists_at(const std::string& loader_meta) {
    test::write_file(home_.path() / ".fernwick" / "common.json",
                     R"({"network_settings":{"forge_files_base_url":")" + fake_.base() +
                         R"(/","fabric_meta_base_url":")" + loader_meta +
                         R"(","quilt_meta_base_url":")" + loader_meta +
                         R"(","neoforge_maven_base_url":")" + fake_.base() + R"("}})");
  }

  fs::path lists() const { return home_.path() / ".minecraft" / "versions"; }

  static std::string latest_once_published(const LauncherProcess& launcher) {
    std::string answer;
    test::wait_until([&] {
      answer = launcher.client().call("get_minecraft_latest_version").body;
      return answer != R"("Version repository not initialized")";
    });
    return answer;
  }

  static std::string log_text() { return test::read_file(LauncherProcess::log_file()); }

  test::TempHome home_;
  test::FakeVersionServer fake_{kSourcesFolder};
};

TEST_F(VersionsBridgeTest, AnEmptyFolderGetsEveryCacheAndEveryCommandAnswers) {
  LauncherProcess launcher;
  EXPECT_EQ(latest_once_published(launcher), R"("1.21.1")");
  for (const char* name :
       {"version_manifest_v2.json", "forge_versions.json", "fabric_versions.json",
        "optifine_versions.json", "neoforge_versions.json"}) {
    EXPECT_TRUE(fs::exists(lists() / name)) << name;
  }
  const auto client = launcher.client();
  EXPECT_EQ(
      client.call("get_minecraft_version", R"({"version":"1.7.10"})").body,
      R"({"id":"1.7.10","type":"release","url":"https://piston-meta.mojang.com/v1/packages/dd/1.7.10.json",)"
      R"("time":"2014-06-26T12:00:00+00:00","sha1":"dd","releaseTime":"2014-06-26T11:00:00+00:00"})");
  EXPECT_EQ(
      client.call("get_forge_versions", R"({"version":"1.7.10"})").body,
      R"({"minecraft_version":"1.7.10","recommended":"10.13.4.1614","latest":"10.13.4.1614","all_versions":["10.13.4.1614"]})");
  EXPECT_EQ(client.call("get_neoforge_versions", R"({"version":"1.21.1"})").body,
            R"(["21.1.77","21.1.10","21.1.1"])");
  EXPECT_EQ(client.call("get_optifine_versions", R"({"version":"1.20.1"})").body.substr(0, 28),
            R"([{"mcversion":"1.20.1","type)");
  EXPECT_EQ(client.call("get_modloader_support").body.substr(0, 37),
            R"({"forge":["1.20.1","1.7.10"],"fabric")");
  EXPECT_EQ(client.call("get_fabric_versions", R"({"version":"1.21.1"})").body,
            R"(["0.16.9","0.16.10"])");
  EXPECT_EQ(client.call("get_quilt_versions", R"({"version":"1.21.1"})").body,
            R"(["0.26.4","0.26.4-beta.5","0.26.4-beta.4","0.26.3"])");
  const auto unknown = client.call("get_fabric_versions", R"({"version":"1.0"})");
  EXPECT_EQ(unknown.status, 422u);
  EXPECT_EQ(
      unknown.body,
      R"("Fabric versions failed: HTTP 404 Not Found — no route for GET /v2/versions/loader/1.0")");
  // The lists were published before the installations loaded: the first start's default
  // installation is the latest release (the installations load in a later start-up step).
  std::string installations;
  EXPECT_TRUE(test::wait_until([&] {
    installations = client.call("get_all_installations").body;
    return installations.find(R"("version":"1.21.1","version_type":"Release")") !=
           std::string::npos;
  })) << installations;
  EXPECT_NE(
      log_text().find("FERNWICK_HOST_MAP redirects requests for https://piston-meta.mojang.com, "
                      "https://api.fernwick.app"),
      std::string::npos);
}

TEST_F(VersionsBridgeTest, ASecondStartServesTheCacheAndAStartWithTheServicesDownKeepsIt) {
  {
    LauncherProcess first;
    ASSERT_EQ(latest_once_published(first), R"("1.21.1")");
    first.terminate();
  }
  {
    LauncherProcess second;
    EXPECT_EQ(latest_once_published(second), R"("1.21.1")");
    EXPECT_TRUE(test::wait_until([] {
      return log_text().find("VersionsRepository initialized!") !=
             log_text().rfind("VersionsRepository initialized!");
    }));
    EXPECT_NE(log_text().find("Serving cached version lists; refreshing in background"),
              std::string::npos);
    second.terminate();
  }
  fake_.server().on("GET", test::FakeVersionServer::kGameList).reply(FakeResponse::drop());
  LauncherProcess third;
  EXPECT_EQ(latest_once_published(third), R"("1.21.1")");
  EXPECT_TRUE(test::wait_until([] {
    return log_text().find("Error loading manifest: Version manifest: request failed") !=
           std::string::npos;
  }));
}

TEST_F(VersionsBridgeTest, AFirstStartWithoutNetworkGetsTheListsOnceTheServicesComeUp) {
  fake_.server()
      .on("GET", test::FakeVersionServer::kGameList)
      .reply(FakeResponse::text(503, "down"))
      .reply(FakeResponse::file(fs::path(kSourcesFolder) / "version_manifest_v2.json"));
  LauncherProcess launcher;
  EXPECT_EQ(latest_once_published(launcher), R"("1.21.1")");
  const std::string text = log_text();
  EXPECT_NE(text.find("Failed to publish version lists: Minecraft version manifest is unavailable "
                      "and not cached"),
            std::string::npos)
      << text;
  EXPECT_TRUE(fs::exists(lists() / "version_manifest_v2.json"));
}

// Offline, the Fabric and Quilt lists are the versions installed for the game version (a folder
// "<game>-fabric-<v>" holding its own version file), newest first, with a warning that names the
// request's error; other game versions, other loaders and folders without their version file
// are left out, and with none installed the command fails as before.
TEST_F(VersionsBridgeTest, WithTheLoaderServicesDownTheListsAreTheInstalledVersions) {
  for (const char* id :
       {"1.21.1-fabric-0.16.5", "1.21.1-fabric-0.16.10", "1.21.1-fabric-0.9.1",
        "1.20.1-fabric-0.16.9", "1.21.1-quilt-0.26.4-beta.5", "1.21.1-quilt-0.26.4",
        "1.21.1-quilt-0.26.3", "1.21.1-forge-52.0.1", "1.21.1-neoforge-21.1.77"})
    test::write_file(lists() / id / (std::string(id) + ".json"), "{}");
  fs::create_directories(lists() / "1.21.1-fabric-0.17.0");  // its version file never written
  test::write_file(lists() / "1.21.1-quilt-0.30.0" / "other.json", "{}");

  struct Row {
    const char* outage;
    bool closed;  ///< the services' addresses lead where nothing listens; else they answer 500
  };
  for (const Row row : {Row{"closed", true}, Row{"500", false}}) {
    SCOPED_TRACE(row.outage);
    const std::string down = "http://127.0.0.1:" + std::to_string(test::refused_port());
    const std::string base = row.closed ? down : fake_.base();
    if (!row.closed) {
      fake_.server().on("GET", "/v2/versions/loader/1.21.1").reply(FakeResponse::text(500, "down"));
      fake_.server().on("GET", "/v3/versions/loader/1.21.1").reply(FakeResponse::text(500, "down"));
    }
    point_loader_lists_at(base);
    LauncherProcess launcher;
    const auto client = launcher.client();
    EXPECT_EQ(client.call("get_fabric_versions", R"({"version":"1.21.1"})").body,
              R"(["0.16.10","0.16.5","0.9.1"])");
    EXPECT_EQ(client.call("get_quilt_versions", R"({"version":"1.21.1"})").body,
              R"(["0.26.4","0.26.4-beta.5","0.26.3"])");
    const auto none = client.call("get_fabric_versions", R"({"version":"1.12.2"})");
    EXPECT_EQ(none.status, 422u);
    EXPECT_TRUE(none.body.starts_with(R"("Fabric versions)")) << none.body;
    // Each warning names the request's error, then what was answered instead.
    const std::string text = log_text();
    for (const auto& [loader, path, answered] :
         {std::tuple{"Fabric", "/v2/versions/loader/1.21.1", "0.16.10, 0.16.5, 0.9.1"},
          std::tuple{"Quilt", "/v3/versions/loader/1.21.1", "0.26.4, 0.26.4-beta.5, 0.26.3"}}) {
      const std::string request = row.closed ? std::string(loader) + " versions: request to " +
                                                   down + path + " failed after 2 attempts"
                                             : std::string(loader) + " versions failed: HTTP 500";
      const auto warning = text.rfind(request);
      ASSERT_NE(warning, std::string::npos) << text;
      EXPECT_NE(text.find("; answering the " + std::string(loader) +
                              " versions installed for "
                              "1.21.1: " +
                              answered,
                          warning),
                std::string::npos)
          << text;
    }
    launcher.terminate();
  }
}

// Offline, a folder "<game>-fabric-<v>" whose <v> is no version (a dot segment, or a name with a
// backslash) is not offered: the page would hand it back as the loader version, and the launch
// would ask the services for another path with it. Its neighbours are.
TEST_F(VersionsBridgeTest, OfflineAFolderWhoseLoaderVersionIsAPathIsNotOffered) {
  for (const char* id : {"1.21.1-fabric-0.16.5", "1.21.1-fabric-..", "1.21.1-fabric-.",
                         "1.21.1-fabric-0.16\\..\\x", "1.21.1-quilt-..", "1.21.1-quilt-0.26.4"})
    test::write_file(lists() / id / (std::string(id) + ".json"), "{}");
  const std::string down = "http://127.0.0.1:" + std::to_string(test::refused_port());
  point_loader_lists_at(down);
  LauncherProcess launcher;
  const auto client = launcher.client();
  EXPECT_EQ(client.call("get_fabric_versions", R"({"version":"1.21.1"})").body, R"(["0.16.5"])");
  EXPECT_EQ(client.call("get_quilt_versions", R"({"version":"1.21.1"})").body, R"(["0.26.4"])");
  launcher.terminate();
}

// A folder's name is text from outside: one that holds a line feed, escapes of the terminal and
// other control characters reaches the log as part of its one record, its controls escaped, and
// never as a line of its own.
TEST_F(VersionsBridgeTest, AnInstalledLoaderFolderWithControlCharactersStaysInsideItsLogRecord) {
  const std::string forged =
      "0.1\x1b[31m\nFAKE 2026-01-01 [error] forged line\r\t\x7f\xc2\x9b\x07 \xc3\xa9";
  for (const std::string& loader : {std::string("0.16.5"), forged}) {
    const std::string id = "1.21.1-fabric-" + loader;
    test::write_file(lists() / id / (id + ".json"), "{}");
  }
  fake_.server().on("GET", "/v2/versions/loader/1.21.1").reply(FakeResponse::text(500, "down"));
  LauncherProcess launcher;
  EXPECT_EQ(launcher.client().call("get_fabric_versions", R"({"version":"1.21.1"})").status, 200u);
  launcher.terminate();

  const std::string text = log_text();
  EXPECT_NE(text.find("0.1\\u{1b}[31m\\nFAKE 2026-01-01 [error] forged line\\r\\t\\u{7f}\\u{9b}"
                      "\\u{7} \xc3\xa9"),
            std::string::npos)
      << text;
  const std::regex record(R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[Fernwick[^\]]*\]\[[A-Z]+\] .*)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, record)) << line;
    EXPECT_EQ(line.find_first_of("\x1b\r\x7f"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace fernwick::game::versions
