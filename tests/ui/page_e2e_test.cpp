// The page in a real browser against the built launcher, headless in a temporary home, with
// the version lists served by a loopback fake. Each case starts the launcher and runs one phase
// of ui/tests/flows.mjs (playwright-core driving Debian's chromium); each phase's file in
// ui/tests/flows/ says what it covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/http/sha1.h"
#include "store/snapshots.h"
#include "support/fakes/content_services.h"
#include "support/fakes/fake_account_service.h"
#include "support/fakes/fake_coop_service.h"
#include "support/fakes/fake_game_version.h"
#include "support/fakes/fake_skin_services.h"
#include "support/fakes/social_world.h"
#include "support/fakes/version_server.h"
#include "support/fernwick_account.h"
#include "support/files.h"
#include "support/files_holding.h"
#include "support/hold_point.h"
#include "support/installation_json.h"
#include "support/launcher_process.h"
#include "support/png_pictures.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "support/zip_builder.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

// The `java` the shell would run, resolved as the Java discovery resolves it.
std::optional<fs::path> java_on_path() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::error_code error;
    const auto java = fs::canonical(fs::path(folder) / "java", error);
    if (!error) return java;
  }
  return std::nullopt;
}

// A real one-pixel PNG, for the pictures inside content files.
const std::string& one_pixel_png() {
  static const std::string png(
      "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00"
      "\x00\x90\x77\x53\xde\x00\x00\x00\x0cIDAT\x78\x9c\x63\xf8\xef\xa0\x00\x00\x03\xa1\x01\x60"
      "\x2f\xf4\x80\x64\x00\x00\x00\x00IEND\xae\x42\x60\x82",
      69);
  return png;
}

// A mod jar with the metadata and the icon a Fabric mod carries.
void write_mod_jar(const fs::path& path, const std::string& id, const std::string& name) {
  fs::create_directories(path.parent_path());
  write_zip(path, {{"fabric.mod.json", R"({"schemaVersion":1,"id":")" + id + R"(","name":")" +
                                           name + R"(","version":"1.0.0","icon":"assets/)" + id +
                                           R"(/icon.png"})"},
                   {"assets/" + id + "/icon.png", one_pixel_png()},
                   {"net/example/Main.class", "not really a class"}});
}

// Fabric for a version of the fake game: its loader list and profile on the meta service, the
// intermediary and the loader from its Maven repository, the fake loader jar standing in for the
// loader (its KnotClient plays the fake game).
void serve_fake_fabric(FakeVersionServer& versions, const fs::path& scratch,
                       const std::string& game_version = kFakeGameVersion) {
  auto& server = versions.server();
  server.on("GET", "/v2/versions/loader/" + game_version)
      .reply(FakeResponse::json(
          R"([{"loader":{"separator":".","build":9,"maven":"net.fabricmc:fabric-loader:0.16.9",)"
          R"("version":"0.16.9","stable":true},"intermediary":{"maven":"net.fabricmc:intermediary:fake-1",)"
          R"("version":"fake-1","stable":true},"launcherMeta":{"version":2}}])"));
  const nlohmann::json profile = {
      {"id", "fabric-loader-0.16.9-fake-1"},
      {"inheritsFrom", game_version},
      {"releaseTime", "2024-12-30T09:24:30+0000"},
      {"time", "2024-12-30T09:24:30+0000"},
      {"type", "release"},
      {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
      {"arguments", {{"game", nlohmann::json::array()}, {"jvm", nlohmann::json::array()}}},
      {"libraries",
       {{{"name", "net.fabricmc:intermediary:fake-1"}, {"url", "https://maven.fabricmc.net/"}},
        {{"name", "net.fabricmc:fabric-loader:0.16.9"}, {"url", "https://maven.fabricmc.net/"}}}}};
  server.on("GET", "/v2/versions/loader/" + game_version + "/0.16.9/profile/json")
      .reply(FakeResponse::json(profile.dump()));
  write_zip(scratch / "tiny.jar", {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
  server.on("GET", "/net/fabricmc/intermediary/fake-1/intermediary-fake-1.jar")
      .reply(FakeResponse::file(scratch / "tiny.jar"));
  // The loader stalls halfway too: its progress, with the file's name, stays on screen a while.
  server.on("GET", "/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar")
      .reply(FakeResponse::file(FERNWICK_FAKE_LOADER_JAR)
                 .stall_after(fs::file_size(FERNWICK_FAKE_LOADER_JAR) / 2,
                              std::chrono::milliseconds(1500)));
}

// The address in the launcher's line for a person: "Open the launcher: <address>".
std::string printed_entry(LauncherProcess& launcher) {
  launcher.read_stdout_line();  // the JSON line for scripts
  const std::string line = launcher.read_stdout_line();
  const std::string prefix = "Open the launcher: ";
  EXPECT_TRUE(line.starts_with(prefix)) << line;
  return line.substr(std::min(line.size(), prefix.size()));
}

void serve_tiny_pack(FakeContentServices& services, const fs::path& scratch);

class PageE2eTest : public ::testing::Test {
 protected:
  PageE2eTest() {
    const std::string base = versions_.base();
    const std::string down = "http://127.0.0.1:" + std::to_string(refused_port());
    std::string map =
        "https://piston-meta.mojang.com=" + base + ";https://api.fernwick.app=" + base;
    for (const char* origin :
         {"https://files.minecraftforge.net", "https://meta.fabricmc.net",
          "https://meta.quiltmc.org", "https://maven.neoforged.net",
          "https://libraries.minecraft.net", "https://resources.download.minecraft.net",
          "https://piston-data.mojang.com", "https://login.live.com", "https://cms.fernwick.app"}) {
      map += std::string(";") + origin + "=" + down;
    }
    ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
    write_file(home_.path() / ".fernwick" / "common.json",
               R"({"network_settings":{"forge_files_base_url":")" + base +
                   R"(/","fabric_meta_base_url":")" + base + R"(","fabric_maven_base_url":")" +
                   base + R"(","quilt_meta_base_url":")" + base +
                   R"(","neoforge_maven_base_url":")" + base + R"("}})");
    fs::create_directories(FERNWICK_PAGE_SHOTS);
  }
  ~PageE2eTest() override { ::unsetenv("FERNWICK_HOST_MAP"); }

  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "chromium is missing: run scripts/deps.sh";
    ASSERT_TRUE(fs::exists(fs::path(FERNWICK_UI_DIR) / "node_modules" / "playwright-core"))
        << "the page's packages are missing: run scripts/deps.sh";
  }

  // Whether the flow running in `running` left `signal` (it waits for the test to act) before
  // it ended.
  template <class Running>
  static bool flow_signalled(const fs::path& signal, Running& running) {
    return wait_until([&] {
             return fs::exists(signal) ||
                    running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
           }) &&
           fs::exists(signal);
  }

  // The fake game's version served and its origins mapped, for a launcher started after this.
  void serve_fake_game() {
    serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
    ::setenv("FERNWICK_HOST_MAP", fake_game_host_map(versions_.base()).c_str(), 1);
  }

  // The launcher ready to play the fake game, with a free account.
  static void ready_to_play(const LauncherProcess& launcher) {
    ASSERT_NO_FATAL_FAILURE(wait_ready(launcher, kFakeGameVersion));
    ASSERT_EQ(launcher.client().call("add_free_account", R"({"name":"Steve_Test"})").status, 200);
  }

  // The launcher once it has started, and once its version lists are published (so the page
  // can offer the versions) unless `latest` is empty.
  static void wait_ready(const LauncherProcess& launcher, const std::string& latest = "1.21.1") {
    ASSERT_TRUE(
        eventually([&] { return launcher.client().call("has_launcher_start").body == "true"; },
                   "launcher:start"));
    if (latest.empty()) return;
    ASSERT_TRUE(eventually(
        [&] {
          return launcher.client().call("get_minecraft_latest_version").body ==
                 "\"" + latest + "\"";
        },
        "the version lists"));
  }

  // Runs one phase of the flows script against `launcher`, with `env` added to its environment;
  // answers its exit status and output.
  std::pair<int, std::string> flow(const LauncherProcess& launcher, const std::string& phase,
                                   const Env& env = {}) {
    const auto& runtime = launcher.runtime_file();
    const fs::path output = home_.path() / ("flow-" + phase + ".log");
    std::string variables;
    for (const auto& [name, value] : env) variables += name + "='" + value + "' ";
    const std::string command = "cd '" FERNWICK_UI_DIR "' && " + variables + "FW_URL='" +
                                runtime.at("url").get<std::string>() + "' FW_SECRET='" +
                                runtime.at("secret").get<std::string>() +
                                "' FW_SHOTS='" FERNWICK_PAGE_SHOTS "' '" FERNWICK_NODE
                                "' tests/flows.mjs " +
                                phase + " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return {status, read_file(output)};
  }

  void run_flow(const LauncherProcess& launcher, const std::string& phase, const Env& env = {}) {
    const auto [status, output] = flow(launcher, phase, env);
    EXPECT_EQ(status, 0) << "flow " << phase << ":\n" << output;
  }

  /// Adds an installation through the bridge; answers its id.
  static std::string add_installation(const LauncherProcess& launcher, const std::string& name,
                                      const std::string& version = "1.21.1") {
    const auto added = launcher.client().call(
        "add_installation",
        nlohmann::json{{"installation", new_installation_json(name, version)}}.dump());
    EXPECT_EQ(added.status, 200) << added.body;
    return nlohmann::json::parse(added.body).at("id");
  }

  /// The installation of this name the launcher lists, or null.
  static nlohmann::json installation_named(const LauncherProcess& launcher,
                                           const std::string& name) {
    for (auto& installation :
         nlohmann::json::parse(launcher.client().call("get_all_installations").body))
      if (installation.at("name") == name) return installation;
    return nullptr;
  }

  /// Points the launcher at the fake content services: their CDN (and `more_hosts`, each
  /// ending in ";") through the host map, Modrinth's API through the settings file.
  void use_content_services(const FakeContentServices& services,
                            const std::string& more_hosts = "") {
    const std::string map =
        services.cdn_host_map() + ";" + more_hosts + std::getenv("FERNWICK_HOST_MAP");
    ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
    auto settings = nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
    settings["network_settings"]["modrinth_base_url"] = services.modrinth_base();
    write_file(home_.path() / ".fernwick" / "common.json", settings.dump());
  }

  /// The fake game's and Fabric's hosts, for use_content_services.
  std::string game_and_fabric_hosts() const {
    return fake_game_host_map(versions_.base()) + "https://maven.fabricmc.net=" + versions_.base() +
           ";";
  }

  /// Tiny Pack, the one modpack the fake Modrinth finds, for the fake game on Fabric.
  void serve_only_tiny_pack(FakeContentServices& services, const fs::path& scratch) {
    serve_fake_game_versions(versions_, FERNWICK_FAKE_GAME_JAR, {"1.21.1"});
    serve_fake_fabric(versions_, scratch, "1.21.1");
    serve_tiny_pack(services, scratch);
    services.set_modrinth_hits({FakeContentServices::modrinth_hit("tinypack", "Tiny Pack")}, 1);
    use_content_services(services, game_and_fabric_hosts());
  }

  /// Prism's data folder holding one instance, Tiny Forge (a Forge 1.20.1 instance with a mod
  /// and the world Island), as Prism writes it; answers the folder.
  fs::path seed_prism() {
    const fs::path prism = home_.path() / ".local/share/PrismLauncher";
    fs::create_directories(prism);
    fs::copy(FERNWICK_TEST_DATA "/data/prism", prism, fs::copy_options::recursive);
    return prism;
  }

  // A signed-in Fernwick account in profiles.json, its session valid for years.
  void seed_fernwick_account(const std::string& token) {
    write_file(home_.path() / ".fernwick" / "profiles.json",
               signed_in_fernwick_profiles(token, FakeSocialWorld::kMe,
                                           "0b7c7d5e-1111-4222-8333-444455556666")
                   .dump());
  }

  // Signs in to the product account from the page against the fake account service, then hosts
  // a lobby and posts in the feed; with `desktop`, the launcher's opener is a fake xdg-open.
  void sign_in_from_the_page(bool desktop) {
    FakeAccountService accounts;
    FakeSocialWorld world;
    // The first post goes out while the feed's first page is still on its way: the page it
    // brings must not push the new post out of the list.
    world.delay_feed(std::chrono::milliseconds(1500));
    FakeCoopService coop;
    const std::string base = versions_.base();
    write_file(home_.path() / ".fernwick" / "common.json",
               nlohmann::json{{"network_settings",
                               {{"fernwick_base_url", accounts.base()},
                                {"social_base_url", world.social_base()},
                                {"servers_base_url", world.servers_base()},
                                {"forge_files_base_url", base + "/"},
                                {"fabric_meta_base_url", base},
                                {"quilt_meta_base_url", base}}}}
                   .dump());
    const std::string map =
        coop.host_map_text() + ";" + world.news_host_map() + ";" + std::getenv("FERNWICK_HOST_MAP");
    Env env{{"FERNWICK_HOST_MAP", map}};
    const fs::path opened = home_.path() / "opened.txt";
    if (desktop) {
      // A desktop whose display GTK cannot open: the page goes to the browser through xdg-open,
      // which here only writes down what it was handed. The first sign-in address it gets finds
      // no browser.
      const fs::path bin = home_.path() / "bin";
      const fs::path failed_once = home_.path() / "xdg-open-failed-once";
      write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() +
                                       "'\ncase \"$1\" in *oauth/authorize*) if [ ! -e '" +
                                       failed_once.string() + "' ]; then : > '" +
                                       failed_once.string() + "'; exit 3; fi;; esac\n");
      fs::permissions(bin / "xdg-open", fs::perms::owner_all);
      env.emplace_back("DISPLAY", ":fernwick-test-no-display");
      env.emplace_back("PATH", bin.string() + ":" + std::getenv("PATH"));
    }
    LauncherProcess launcher({}, env);
    wait_ready(launcher);
    add_installation(launcher, "Сервер");
    run_flow(launcher, desktop ? "accountDesktop" : "account", {{"FW_OPENED", opened.string()}});
    if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

    const auto account = nlohmann::json::parse(launcher.client().call("fernwick_account").body);
    EXPECT_EQ(account.value("nickname", ""), "nick") << account.dump();
    const auto calls = coop.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "POST /lobbies"), calls.end());
    for (const auto& request :
         coop.rest().requests(std::string(FakeCoopService::kPrefix) + "/lobbies"))
      EXPECT_EQ(request.header("Authorization"), "Bearer " + FakeAccountService::access_token(1));
    bool posted = false;
    for (const auto& post : world.posts())
      posted = posted || post.value("text", "") == "Первый пост после входа";
    EXPECT_TRUE(posted);
    EXPECT_EQ(files_holding(home_.path(), {FakeAccountService::access_token(1)}),
              std::vector<std::string>{})
        << "the token stands in a file in clear";
  }

  TempHome home_;
  FakeVersionServer versions_{FERNWICK_VERSION_SOURCES};
};

TEST_F(PageE2eTest, InstallationAccountAndSettingSurviveARestart) {
  {
    LauncherProcess launcher;
    wait_ready(launcher);
    run_flow(launcher, "first");
    EXPECT_EQ(launcher.terminate().code, 0);
  }
  const auto saved = nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
  EXPECT_EQ(saved.at("enable_telemetry"), false);
  EXPECT_EQ(saved.at("show_discord"), true);
  EXPECT_EQ(saved.at("console_settings").at("show_console_after_game_launching"), true);
  LauncherProcess again;
  wait_ready(again);
  run_flow(again, "restart");
}

// Screens that fail, an opener without a desktop, no loading flash, contrast in every accent,
// and the layout at 800 x 600, on an installation made through the bridge.
TEST_F(PageE2eTest, ScreensHoldUpWhenThingsGoWrongAndAtSmallSizes) {
  LauncherProcess launcher;
  wait_ready(launcher);
  add_installation(launcher, "Полировка");
  run_flow(launcher, "polish");
}

// Home on a first start and once every installation is gone, play time in minutes and hours, and
// the built-in icons chosen in the settings, kept over a restart, and in the dialog Home opens.
TEST_F(PageE2eTest, HomeSaysTheFirstInstallationOnceAndMakesOneAndIconsArePictures) {
  const std::string played =
      R"([{"name":"Минутка","shown":"25 мин"},{"name":"Вечер","shown":"1,5 ч"}])";
  {
    LauncherProcess launcher;
    wait_ready(launcher);
    // The first start builds its installation once the version lists are in.
    ASSERT_TRUE(eventually(
        [&] {
          return launcher.client().call("get_all_installations").body.find("1.21.1") !=
                 std::string::npos;
        },
        "the first start's installation"));
    for (const auto& [name, minutes] : {std::pair{"Минутка", 25}, std::pair{"Вечер", 90}}) {
      auto record = new_installation_json(name, "1.21.1");
      record["played_time"] = minutes * 60'000;
      const auto added = launcher.client().call("add_installation",
                                                nlohmann::json{{"installation", record}}.dump());
      ASSERT_EQ(added.status, 200) << added.body;
    }
    // A picture of the player's own beside the built-in ones.
    write_file(home_.path() / ".fernwick" / "icons" / "my-picture.png", one_pixel_png());
    run_flow(launcher, "home", {{"FW_PLAYED", played}, {"FW_OWN_ICON", "my-picture.png"}});
    EXPECT_EQ(launcher.terminate().code, 0);
  }
  // The icon chosen in the settings is the record's on disk, as the icon list named the file.
  const auto file =
      nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "installations.json"));
  const auto saved = std::find_if(
      file.at("installations").begin(), file.at("installations").end(),
      [](const nlohmann::json& installation) { return installation.at("name") == "Минутка"; });
  ASSERT_NE(saved, file.at("installations").end()) << file.dump();
  EXPECT_EQ(
      saved->at("icon"),
      (nlohmann::json{{"value", (home_.path() / ".fernwick" / "icons" / "chest.png").string()},
                      {"type", "File"}}))
      << saved->dump();

  LauncherProcess again;
  wait_ready(again);
  run_flow(again, "homeAfterRestart", {{"FW_PLAYED", played}});
  // The installation made from Home carries the picture chosen for it.
  const auto all = nlohmann::json::parse(again.client().call("get_all_installations").body);
  ASSERT_EQ(all.size(), 1u) << all.dump();
  EXPECT_EQ(all[0].at("name"), "1.21.1");
  EXPECT_TRUE(all[0].at("icon").at("value").get<std::string>().ends_with("grass_block.png"))
      << all[0].dump();
}

// A newcomer's small trips, in Russian and English at both sizes: the new installation dialog
// gives the focus back to its button (Escape, Cancel) or to the new row (Create), its icons are
// one radio group, a copy says the worlds stay behind, and the console asks before it publishes
// the log, saying where it goes and that the link is public, and says where a failed one did not
// go.
TEST_F(PageE2eTest, ANewcomersSmallTripsAreSaidAndTheFocusComesBack) {
  LauncherProcess launcher;
  wait_ready(launcher);
  run_flow(launcher, "smallTrips");
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// The version services are down at start and come up once the flow has seen the dialog say so.
TEST_F(PageE2eTest, TheNewInstallationDialogSaysTheListIsMissingAndTakesItWhenItComes) {
  const fs::path up = home_.path() / "versions-up";
  const fs::path list = fs::path(FERNWICK_VERSION_SOURCES) / "version_manifest_v2.json";
  versions_.server()
      .on("GET", FakeVersionServer::kGameList)
      .reply_with([up, list](const RecordedRequest&) {
        return fs::exists(up) ? FakeResponse::file(list) : FakeResponse::text(503, "down");
      });
  LauncherProcess launcher;
  wait_ready(launcher, "");
  run_flow(launcher, "offline", {{"FW_VERSIONS_UP", up.string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// The page opened from the line the launcher printed; the launcher restarts under the open tab
// (on the same port) and the tab comes back once opened again from the new line.
TEST_F(PageE2eTest, AnOpenTabSurvivesARestartAndIsOpenedAgainFromTheNewLine) {
  const fs::path signals = home_.path() / "signals";
  fs::create_directories(signals);
  auto launcher =
      std::make_unique<LauncherProcess>(std::vector<std::string>{}, Env{}, platform::Output::kPipe);
  const std::string entry = printed_entry(*launcher);
  wait_ready(*launcher, "");
  const std::string first_url = launcher->runtime_file().at("url");
  auto running = std::async(std::launch::async, [&] {
    return flow(*launcher, "reconnect", {{"FW_SIGNALS", signals.string()}, {"FW_ENTRY", entry}});
  });
  std::unique_ptr<LauncherProcess> again;
  if (flow_signalled(signals / "restart", running)) {
    EXPECT_EQ(launcher->terminate().code, 0);
    again = std::make_unique<LauncherProcess>(std::vector<std::string>{}, Env{},
                                              platform::Output::kPipe);
    write_file(signals / "entry.part", printed_entry(*again));
    fs::rename(signals / "entry.part", signals / "entry");
    EXPECT_EQ(again->runtime_file().at("url"), first_url) << "the restart took another port";
  }
  const auto [status, output] = running.get();
  EXPECT_EQ(status, 0) << "flow reconnect:\n" << output;
}

// Headless, a tab that lost its session meets a page that says how to get in again; a second
// launch asks the running launcher for a fresh line, prints it (never the secret) and ends, and
// that line opens the page while the one printed before is retired.
TEST_F(PageE2eTest, ALostTabIsToldHowToGetInAndASecondLaunchPrintsAFreshLine) {
  const fs::path signals = home_.path() / "signals";
  fs::create_directories(signals);
  LauncherProcess launcher({}, Env{}, platform::Output::kPipe);
  const std::string entry = printed_entry(launcher);
  wait_ready(launcher, "");
  auto running = std::async(std::launch::async, [&] {
    return flow(launcher, "lost", {{"FW_SIGNALS", signals.string()}, {"FW_ENTRY", entry}});
  });
  if (flow_signalled(signals / "second", running)) {
    LauncherProcess second({}, Env{}, platform::Output::kPipe);
    const std::string line = second.read_stdout_line();
    EXPECT_EQ(second.wait_for_exit().code, 0);
    EXPECT_EQ(line.find(launcher.runtime_file().at("secret").get<std::string>()),
              std::string::npos);
    const std::string prefix = "Open the launcher: ";
    ASSERT_TRUE(line.starts_with(prefix)) << line;
    write_file(signals / "entry.part", line.substr(prefix.size()));
    fs::rename(signals / "entry.part", signals / "entry");
  }
  const auto [status, output] = running.get();
  EXPECT_EQ(status, 0) << "flow lost:\n" << output;
}

// The profiler chosen in an installation's settings (JFR or VisualVM, the choice kept) starts the
// installation's game with it: a flight recording into its folder.
TEST_F(PageE2eTest, TheProfilerChosenInTheSettingsStartsTheGameWithIt) {
  serve_fake_game();
  LauncherProcess launcher;
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  const std::string id = add_installation(launcher, "Profiled", kFakeGameVersion);
  run_flow(launcher, "profiler", {{"FW_INSTALLATION", id}});

  const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
  ASSERT_TRUE(eventually([&] { return fs::exists(game_dir / "fake-game-record.txt"); },
                         "the fake game's record"));
  const std::string record = read_file(game_dir / "fake-game-record.txt");
  EXPECT_NE(record.find("jvm=-XX:StartFlightRecording=filename=" +
                        (game_dir / "flight-recording.jfr").string() +
                        ",settings=profile,dumponexit=true\n"),
            std::string::npos)
      << record;
}

// A VisualVM archive that is not the pinned one: the profiled launch ends before the game starts,
// and the overview says so in the page's language (Russian, then English) with the launcher's
// reason beneath and the way to the setting; without the profiler the game then starts.
TEST_F(PageE2eTest, AProfilerThatCannotBePreparedIsSaidSoAndTheGameStartsOnlyWithoutIt) {
  serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
  const std::string release = "/oracle/visualvm/releases/download/2.2.1/visualvm_221.zip";
  versions_.server().on("GET", release).reply(FakeResponse::text(200, std::string(485, 'z')));
  const std::string map =
      "https://github.com=" + versions_.base() + ";" + fake_game_host_map(versions_.base());
  ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
  LauncherProcess launcher;
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  const std::string id = add_installation(launcher, "Профиль", kFakeGameVersion);
  run_flow(launcher, "profilerUnavailable", {{"FW_INSTALLATION", id}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  EXPECT_GE(versions_.server().count(release), 1u);
  const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
  ASSERT_TRUE(eventually([&] { return fs::exists(game_dir / "fake-game-record.txt"); },
                         "the fake game's record"));
  EXPECT_FALSE(fs::exists(home_.path() / ".minecraft" / "tools" / "visualvm" / "visualvm_221"))
      << "the refused archive was unpacked";
}

// Offline, Fabric answering 500: a loader change whose download the network cut fails from the
// Installations list, and the row says so with the play panel's words; the settings' picker
// offers the installed version, which plays. A loader file gone then fails the row's Play saying
// that the loader's files need the network, the file under the details, in Russian and English.
TEST_F(PageE2eTest, AnOfflineFailureIsSaidOnTheInstallationsRowAndTheInstalledLoaderPlays) {
  serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
  const TempFolder scratch;
  serve_fake_fabric(versions_, scratch.path());
  const std::string map =
      fake_game_host_map(versions_.base()) + "https://maven.fabricmc.net=" + versions_.base();
  ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
  const std::string name = "Фабрика";
  std::string id;
  {
    LauncherProcess launcher;
    ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
    auto installation = new_installation_json(name, kFakeGameVersion);
    installation["modloader"] = {{"type", "Fabric"}, {"version", "0.16.9"}};
    const auto added = launcher.client().call(
        "add_installation", nlohmann::json{{"installation", installation}}.dump());
    ASSERT_EQ(added.status, 200) << added.body;
    id = nlohmann::json::parse(added.body).at("id");
    ASSERT_EQ(
        launcher.client().call("start_minecraft", nlohmann::json{{"installation", id}}.dump()).body,
        "null");
    const fs::path record =
        home_.path() / ".fernwick" / "installations" / id / "fake-game-record.txt";
    ASSERT_TRUE(eventually([&] { return fs::exists(record); }, "the online game"));
    ASSERT_TRUE(eventually([&] { return launcher.client().call("get_game_state").body == "{}"; },
                           "its end"));
    fs::remove(record);
    EXPECT_EQ(launcher.terminate().code, 0);
  }
  // The loader changed to a version whose download never came.
  auto stored = nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "installations.json"));
  for (auto& installation : stored.at("installations"))
    if (installation.at("id") == id) installation["modloader"]["version"] = "0.16.10";
  write_file(home_.path() / ".fernwick" / "installations.json", stored.dump());
  for (const std::string& path :
       {"/v2/versions/loader/" + std::string(kFakeGameVersion),
        "/v2/versions/loader/" + std::string(kFakeGameVersion) + "/0.16.10/profile/json",
        std::string("/net/fabricmc/intermediary/fake-1/intermediary-fake-1.jar"),
        std::string("/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar")})
    versions_.server().on("GET", path).reply(FakeResponse::text(500, "down"));
  const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
  const fs::path release = home_.path() / "game-may-exit";
  write_file(game_dir / "fake-game-script.txt",
             "out World loaded\nawait " + release.string() + "\nexit 0\n");

  LauncherProcess launcher;
  wait_ready(launcher, kFakeGameVersion);
  const fs::path intermediary = home_.path() / ".minecraft" / "libraries" /
                                "net/fabricmc/intermediary/fake-1/intermediary-fake-1.jar";
  ASSERT_TRUE(fs::exists(intermediary));
  run_flow(launcher, "offlineRow",
           {{"FW_INSTALLATION", id},
            {"FW_NAME", name},
            {"FW_RELEASE", release.string()},
            {"FW_REMOVE", intermediary.string()}});
  if (!fs::exists(release)) write_file(release, "");  // a flow that failed early lets the game go
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  // The installed version played, and is what the installation names now.
  EXPECT_TRUE(fs::exists(game_dir / "fake-game-record.txt"));
  EXPECT_EQ(nlohmann::json::parse(
                launcher.client().call("get_installation", nlohmann::json{{"id", id}}.dump()).body)
                .at("modloader")
                .at("version"),
            "0.16.9");
}

// The question before leaving unsaved edits, with the launcher's answers held back in the flow
// in the order a slow machine gives them: a save that lands after the player followed a link
// lets the player go (and is on disk), in an installation's settings and in the launcher's; the
// loader version the picker fills in for Fabric without one is no edit, and a name typed before
// the list came stays.
TEST_F(PageE2eTest, OnlyThePlayersEditsHoldTheRouteAndASaveThatLandsLetsItGo) {
  const TempFolder scratch;
  serve_fake_fabric(versions_, scratch.path(), "1.21.1");
  LauncherProcess launcher;
  wait_ready(launcher);
  const std::string plain = add_installation(launcher, "Обычная");
  auto fabric = new_installation_json("Fabric без версии", "1.21.1");
  fabric["modloader"] = {{"type", "Fabric"}, {"version", nullptr}};
  const auto added =
      launcher.client().call("add_installation", nlohmann::json{{"installation", fabric}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  run_flow(launcher, "unsaved",
           {{"FW_INSTALLATION", plain},
            {"FW_FABRIC", nlohmann::json::parse(added.body).at("id").get<std::string>()}});

  const auto saved = installation_named(launcher, "Обычная");
  ASSERT_TRUE(saved.is_object());
  EXPECT_EQ(saved.at("other_settings").at("description"), "Сохранено, пока я уходил");
  const auto settings =
      nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
  EXPECT_EQ(settings.at("minecraft_settings").at("java_settings").at("java_args"),
            "-Dfernwick.saved=late");
  // Cancelled, the rename is not the record's; the version filled in was never saved either.
  const auto untouched = installation_named(launcher, "Fabric без версии");
  ASSERT_TRUE(untouched.is_object());
  EXPECT_TRUE(untouched.at("modloader").at("version").is_null()) << untouched.dump();
}

// A link followed while a save is on its way waits for the save, saying so; the screen kept
// with «Остаться» gets the save; a save that fails asks the question of unsaved changes.
TEST_F(PageE2eTest, ALinkFollowedWhileASaveIsOnItsWaySaysSoAndWaitsForIt) {
  LauncherProcess launcher;
  wait_ready(launcher);
  const std::string id = add_installation(launcher, "Сохраняемая");
  run_flow(launcher, "savingLeave", {{"FW_INSTALLATION", id}});
  const auto saved = installation_named(launcher, "Сохраняемая");
  ASSERT_TRUE(saved.is_object());
  EXPECT_EQ(saved.at("other_settings").at("description"), "Остаюсь (en)");
}

// A closed failure belongs to one run of one launcher: the launcher restarts under the open tab
// (on the same port), numbers its runs from 1 again, and its failed runs are said on the
// overview and on the Installations row all the same.
TEST_F(PageE2eTest, AFailureClosedBeforeARestartLeavesTheNewLaunchersFailuresSaid) {
  serve_fake_game();
  const fs::path signals = home_.path() / "signals";
  fs::create_directories(signals);
  auto launcher = std::make_unique<LauncherProcess>();
  wait_ready(*launcher, kFakeGameVersion);
  ASSERT_EQ(launcher->client().call("add_free_account", R"({"name":"Steve_Test"})").status, 200);
  const std::string panel = add_installation(*launcher, "Панель", kFakeGameVersion);
  const std::string row = add_installation(*launcher, "Строка", kFakeGameVersion);
  for (const auto& id : {panel, row})
    write_file(home_.path() / ".fernwick" / "installations" / id / "fake-game-script.txt",
               "err Exception in thread \"main\" java.lang.RuntimeException: boom\nexit 1\n");
  const std::string first_url = launcher->runtime_file().at("url");
  auto running = std::async(std::launch::async, [&] {
    return flow(*launcher, "restartedRuns",
                {{"FW_SIGNALS", signals.string()}, {"FW_PANEL", panel}, {"FW_ROW_NAME", "Строка"}});
  });
  std::unique_ptr<LauncherProcess> again;
  if (flow_signalled(signals / "restart", running)) {
    EXPECT_EQ(launcher->terminate().code, 0);
    again = std::make_unique<LauncherProcess>();
    wait_ready(*again, kFakeGameVersion);
    EXPECT_EQ(again->runtime_file().at("url"), first_url) << "the restart took another port";
    write_file(signals / "secret.part", again->runtime_file().at("secret").get<std::string>());
    fs::rename(signals / "secret.part", signals / "secret");
  }
  const auto [status, output] = running.get();
  EXPECT_EQ(status, 0) << "flow restartedRuns:\n" << output;
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// The machine's Java (JAVA_HOME) is Java 11 and the version needs 17; no runtime is published
// for this machine, and then the runtime list is out of reach: the page says so with the way to
// the Java settings, where the machine's JDK chosen starts the game offline.
TEST_F(PageE2eTest, TheMachinesJavaOfAnotherVersionIsSaidWithItsRemedyOnlineAndOffline) {
  const auto jdk = java_on_path();
  if (!jdk) GTEST_SKIP() << "no java on PATH";
  serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
  const fs::path offline = home_.path() / "runtime-list-gone";
  versions_.server().on("GET", kRuntimeIndexPath).reply_with([offline](const RecordedRequest&) {
    return fs::exists(offline) ? FakeResponse::text(503, "down")
                               : FakeResponse::json(R"({"linux": {}})");
  });
  ::setenv("FERNWICK_HOST_MAP", fake_game_host_map(versions_.base()).c_str(), 1);
  const fs::path java11 = home_.path() / "java-11";
  write_file(java11 / "bin" / "java",
             "#!/bin/sh\necho 'openjdk version \"11.0.22\" 2024-01-16' >&2\nexit 0\n");
  fs::permissions(java11 / "bin" / "java", fs::perms::owner_all);
  LauncherProcess launcher({}, {{"JAVA_HOME", java11.string()}});
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  const std::string id = add_installation(launcher, "Своя Java", kFakeGameVersion);
  const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
  write_file(game_dir / "fake-game-script.txt", "out World loaded\nsleep 1500\nexit 0\n");
  run_flow(launcher, "machineJava",
           {{"FW_INSTALLATION", id}, {"FW_OFFLINE", offline.string()}, {"FW_JDK", jdk->string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  EXPECT_TRUE(fs::exists(offline)) << "the game was not played offline";
  EXPECT_TRUE(fs::exists(game_dir / "fake-game-record.txt")) << "the chosen Java did not start it";
}

// Play twice before the page has drawn the first: the second is refused and shown as nothing;
// the running game and the ended one have no error. A failed run's error goes when the next
// attempt starts.
TEST_F(PageE2eTest, ASecondPlayOfAStartingGameIsNoFailure) {
  serve_fake_game();
  LauncherProcess launcher;
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  const std::string id = add_installation(launcher, "Дважды", kFakeGameVersion);
  const fs::path release = home_.path() / "game-may-exit";
  run_flow(launcher, "doublePlay",
           {{"FW_INSTALLATION", id},
            {"FW_NAME", "Дважды"},
            {"FW_HOME", home_.path().string()},
            {"FW_RELEASE", release.string()}});
  if (!fs::exists(release)) write_file(release, "");  // a flow that failed early lets the game go
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// A Fabric installation made in the page plays the fake game; a second one crashes. The client
// stalls twice: the progress emitted after the first pause (progress is sent at most every
// 100 ms, so one sent at once after the phase began may be the last before the pause) stays on
// screen through the second long enough to be seen.
TEST_F(PageE2eTest, PlayKeepsEachGameRunningMarkedWithItsOwnOutputAndErrors) {
  serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
  const TempFolder scratch;
  serve_fake_fabric(versions_, scratch.path());
  const auto jar_size = fs::file_size(FERNWICK_FAKE_GAME_JAR);
  versions_.server()
      .on("GET", "/v1/objects/fake/client.jar")
      .reply(FakeResponse::file(FERNWICK_FAKE_GAME_JAR)
                 .stall_after(jar_size / 3, std::chrono::milliseconds(800))
                 .stall_after(jar_size * 2 / 3, std::chrono::milliseconds(1200)));
  const std::string map =
      fake_game_host_map(versions_.base()) + "https://maven.fabricmc.net=" + versions_.base();
  ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
  LauncherProcess launcher;
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  run_flow(launcher, "play", {{"FW_HOME", home_.path().string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// Closing the window while the fake game runs asks first; confirmed, the launcher tells the game
// to close (SIGTERM to its group) and waits: the game's shutdown hook, which takes a second,
// saves before the game and the launcher end.
TEST_F(PageE2eTest, ClosingTheWindowWhileAGameRunsAsksAndLetsTheGameSave) {
  serve_fake_game();
  LauncherProcess launcher;
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  const std::string id = add_installation(launcher, "Мир", kFakeGameVersion);
  const fs::path saved = home_.path() / "world-saved.txt";
  write_file(home_.path() / ".fernwick" / "installations" / id / "fake-game-script.txt",
             "save-on-exit " + saved.string() + "\nout World loaded\nwait\n");
  run_flow(launcher, "closing", {{"FW_PID", std::to_string(launcher.pid())}, {"FW_ID", id}});
  const auto status = launcher.wait_for_exit();
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  EXPECT_EQ(status.code, 0);
  ASSERT_TRUE(fs::exists(saved)) << "the game was killed before its shutdown hook ran";
  EXPECT_EQ(read_file(saved), "saved");
}

// With the setting to close after the game, the launcher ends once the fake game, played from
// the page, exits (the flow writes the file it awaits); the tab left open says so.
TEST_F(PageE2eTest, ClosingAfterTheGameAsAskedIsWhatTheOpenTabSays) {
  serve_fake_game();
  LauncherProcess launcher;
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  const std::string id = add_installation(launcher, "Мир", kFakeGameVersion);
  const fs::path release = home_.path() / "game-may-exit";
  write_file(home_.path() / ".fernwick" / "installations" / id / "fake-game-script.txt",
             "out World loaded\nawait " + release.string() + "\nexit 0\n");
  run_flow(launcher, "closeAfterGame", {{"FW_ID", id}, {"FW_RELEASE", release.string()}});
  if (!fs::exists(release)) write_file(release, "");  // a flow that failed early lets the game go
  const auto status = launcher.wait_for_exit();
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  EXPECT_EQ(status.code, 0);
}

// A game log of 10,000 lines streams into the console window while Home, which does not show
// the log, is not drawn again for it.
TEST_F(PageE2eTest, AStreamingGameLogRedrawsOnlyWhatShowsIt) {
  serve_fake_game_version(versions_, FERNWICK_FAKE_GAME_JAR);
  const std::string map = fake_game_host_map(versions_.base());
  ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
  LauncherProcess launcher;
  ASSERT_NO_FATAL_FAILURE(ready_to_play(launcher));
  run_flow(launcher, "stream", {{"FW_HOME", home_.path().string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// The content, snapshot and Java screens against the real backend: a mod, a resource pack and a
// shader pack each added from a typed path (the shell has no file dialog here), toggled and
// deleted; a file that is no content refused; a snapshot restored (its worlds named, the world
// made since kept) and deleted; the machine's Java listed.
TEST_F(PageE2eTest, ContentSnapshotsAndJavaWorkAgainstTheBackend) {
  const auto java = java_on_path();
  if (!java) GTEST_SKIP() << "no java on PATH";
  std::string id;
  {
    LauncherProcess launcher;
    wait_ready(launcher);
    id = add_installation(launcher, "Сборка");
    EXPECT_EQ(launcher.terminate().code, 0);
  }
  // The snapshot holds a mod and a config file that are gone afterwards; restoring brings both
  // back. It is taken while no launcher runs, as an update would take it, with the worlds.
  const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
  write_mod_jar(game_dir / "mods" / "old-mod.jar", "oldmod", "Old Mod");
  write_file(game_dir / "config" / "old.cfg", "kept=1\n");
  write_file(game_dir / "saves" / "World" / "level.dat", "level");
  write_file(game_dir / "saves" / "Мир" / "level.dat", "мир до обновления");
  const auto snapshot = store::snapshots().take({.installation_id = id,
                                                 .game_dir = game_dir,
                                                 .version = "1.21.1",
                                                 .version_type = "release",
                                                 .reason = "modpack_update",
                                                 .include_saves = true});
  // The update it was taken for crashed the game: the page offers to go back at start.
  store::snapshots().record_pending({.installation_id = id,
                                     .installation_name = "Сборка",
                                     .snapshot_id = snapshot.id,
                                     .modpack_name = "Tiny Pack",
                                     .from_version = "1.0",
                                     .to_version = "1.1",
                                     .applied_at = snapshot.created_at,
                                     .crashed_at = snapshot.created_at + 1000});
  fs::remove_all(game_dir / "mods");
  fs::remove_all(game_dir / "config");
  // Played since: the restore brings back the snapshot's worlds and keeps the new one.
  write_file(game_dir / "saves" / "Мир" / "level.dat", "мир после обновления");
  write_file(game_dir / "saves" / "Новый мир" / "level.dat", "новый");
  // One file of each kind, each with what its list shows as its title.
  const fs::path downloads = home_.path() / "Downloads";
  write_mod_jar(downloads / "tiny-mod.jar", "tinymod", "Tiny Mod");
  write_zip(downloads / "tiny-pack.zip",
            {{"pack.mcmeta", R"({"pack":{"pack_format":34,"description":"§aSofter §rgrass"}})"},
             {"pack.png", one_pixel_png()}});
  write_zip(downloads / "tiny-shaders.zip", {{"shaders/composite.fsh", "void main() {}"}});
  write_file(downloads / "notes.txt", "not a mod");
  const struct {
    const char* tab;
    const char* folder;
    const char* file;
    const char* title;
    const char* detail;  // a text of the entry read from the file's metadata
    bool icon;           // the file carries a picture that the list shows
    const char* colour;  // a "§" colour code of its description, drawn as a colour
  } kinds[] = {
      {"Моды", "mods", "tiny-mod.jar", "Tiny Mod", "1.0.0 · tiny-mod.jar", true, ""},
      {"Ресурспаки", "resourcepacks", "tiny-pack.zip", "tiny-pack", "Softer grass", true, "a"},
      {"Шейдеры", "shaderpacks", "tiny-shaders.zip", "tiny-shaders", "", false, ""}};
  nlohmann::json files = nlohmann::json::array();
  for (const auto& kind : kinds) {
    nlohmann::json file = {{"tab", kind.tab},       {"path", (downloads / kind.file).string()},
                           {"file", kind.file},     {"title", kind.title},
                           {"detail", kind.detail}, {"icon", kind.icon}};
    if (*kind.colour) file["coloured"] = {{"code", kind.colour}, {"text", "Softer"}};
    files.push_back(file);
  }

  LauncherProcess launcher;
  wait_ready(launcher);
  run_flow(launcher, "content",
           {{"FW_CONTENT", files.dump()},
            {"FW_JAVA", java->string()},
            {"FW_NOT_CONTENT", (downloads / "notes.txt").string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.file);
    EXPECT_FALSE(fs::exists(game_dir / kind.folder / kind.file));
    EXPECT_FALSE(fs::exists(game_dir / kind.folder / (std::string(kind.file) + ".disabled")));
    EXPECT_TRUE(fs::exists(downloads / kind.file)) << "adding copies, the source stays";
  }
  EXPECT_FALSE(fs::exists(game_dir / "mods" / "notes.txt"));
  EXPECT_TRUE(fs::exists(game_dir / "mods" / "old-mod.jar"));
  EXPECT_EQ(read_file(game_dir / "config" / "old.cfg"), "kept=1\n");
  EXPECT_EQ(read_file(game_dir / "saves" / "Мир" / "level.dat"), "мир до обновления");
  EXPECT_EQ(read_file(game_dir / "saves" / "Новый мир" / "level.dat"), "новый");
  EXPECT_TRUE(store::snapshots().list(id).empty());
  const auto settings =
      nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
  EXPECT_EQ(settings["minecraft_settings"]["java_settings"]["java_path"], java->string());
}

// The bytes of a ZIP with these entries, made in `scratch`.
std::string zip_bytes(const fs::path& scratch, const std::vector<ZipMember>& members) {
  const auto path = scratch / "made.zip";
  write_zip(path, members);
  auto bytes = read_file(path);
  fs::remove(path);
  return bytes;
}

// A Modrinth pack index of mods on the CDN; a mod whose published digest is not its bytes' makes
// the pack's install fail on that file.
nlohmann::json pack_index(const std::vector<std::pair<std::string, bool>>& mods) {
  nlohmann::json index{{"formatVersion", 1},
                       {"game", "minecraft"},
                       {"name", "Tiny Pack"},
                       {"versionId", "1"},
                       {"dependencies", {{"minecraft", "1.21.1"}, {"fabric-loader", "0.16.9"}}},
                       {"files", nlohmann::json::array()}};
  for (const auto& [name, honest] : mods) {
    const std::string bytes = "jar of " + name;
    index["files"].push_back(
        {{"path", "mods/" + name + ".jar"},
         {"downloads", {"https://cdn.modrinth.com/data/" + name + "/" + name + ".jar"}},
         {"env", {{"client", "required"}, {"server", "required"}}},
         {"fileSize", bytes.size()},
         {"hashes", {{"sha1", net::http::sha1_hex(honest ? bytes : bytes + "!")}}}});
  }
  return index;
}

// Tiny Pack on the fake Modrinth: 1.0.0 (alpha, beta), 2.0.0 whose "broken" mod fails its digest,
// and 3.0.0 (alpha, gamma), each with a config file naming its version; the CDN answers every mod.
void serve_tiny_pack(FakeContentServices& services, const fs::path& scratch) {
  const auto pack_version = [&](std::string id, std::string number, nlohmann::json index) {
    return FakeContentVersion{
        .id = std::move(id),
        .version_number = number,
        .files = {{.name = "tiny-pack-" + number + ".mrpack",
                   .bytes = zip_bytes(scratch, {{"modrinth.index.json", index.dump()},
                                                {"overrides/config/pack.toml", number}})}},
        .game_versions = {"1.21.1"}};
  };
  services.add_modrinth_project(
      "tinypack", {pack_version("p3", "3.0.0", pack_index({{"alpha", true}, {"gamma", true}})),
                   pack_version("p2", "2.0.0", pack_index({{"alpha", true}, {"broken", false}})),
                   pack_version("p1", "1.0.0", pack_index({{"alpha", true}, {"beta", true}}))});
  services.server().on("GET", "/cdn/data/*").reply_with([](const RecordedRequest& r) {
    const auto name = r.path.substr(r.path.rfind('/') + 1);
    return FakeResponse::text(200, "jar of " + name.substr(0, name.size() - 4));
  });
}

// Adding content and modpacks against the fake sources, tried as a new user: search and add a
// mod (its update marked once the source publishes a newer one, then each version picked from
// its list, then installed again over the older one), a file the source lets only its site hand
// out shown as a link, hostile descriptions and links that run nothing; a modpack
// installed, its update planned and applied with a file that fails, and rolled back; updated
// again, the game (the fake game on the pack's Fabric) crashes and the offer to go back restores
// the version before and the world the update's snapshot held, keeping the world made since.
TEST_F(PageE2eTest, ContentAndModpacksComeFromTheSources) {
  FakeContentServices services;
  const TempFolder scratch;
  serve_fake_game_versions(versions_, FERNWICK_FAKE_GAME_JAR, {"1.21.1"});
  serve_fake_fabric(versions_, scratch.path(), "1.21.1");
  const auto tiny_jar_of = [&](const std::string& number) {
    return zip_bytes(scratch.path(), {{"fabric.mod.json", R"({"schemaVersion":1,"id":"tinymod",)"
                                                          R"("name":"Tiny Mod","version":")" +
                                                              number + R"("})"}});
  };
  const std::map<std::string, std::string> tiny_jars{{"1.0.0", tiny_jar_of("1.0.0")},
                                                     {"2.0.0", tiny_jar_of("2.0.0")}};
  const auto tiny = [&](std::string id, std::string number, std::string date) {
    return FakeContentVersion{
        .id = std::move(id),
        .version_number = number,
        .files = {{.name = "tiny-mod-" + number + ".jar", .bytes = tiny_jars.at(number)}},
        .game_versions = {"1.21.1"},
        .date = std::move(date)};
  };
  services.add_modrinth_project("tinymod", {tiny("t1", "1.0.0", "2024-01-01T00:00:00Z")});
  services.add_curseforge_project(
      "777", {{.id = "7001",
               .version_number = "Locked 1.0",
               .files = {{.name = "locked.jar", .bytes = "locked", .without_url = true}},
               .game_versions = {"1.21.1"}}});
  serve_tiny_pack(services, scratch.path());
  auto hostile = FakeContentServices::modrinth_hit(
      "hostile", "Hostile Mod",
      R"(<script>window.__pwned=1</script><img src=x onerror="window.__pwned=1"> read me)");
  auto locked = FakeContentServices::curseforge_mod(777, "Locked Mod");
  auto trap = FakeContentServices::curseforge_mod(778, "Trap Mod", "<b>bold</b>");
  trap["links"]["websiteUrl"] = "javascript:window.__pwned=1";
  services.set_modrinth_hits({FakeContentServices::modrinth_hit("tinymod", "Tiny Mod"), hostile,
                              FakeContentServices::modrinth_hit("tinypack", "Tiny Pack")},
                             45);
  services.set_curseforge_mods({locked, trap}, 2);

  use_content_services(services, game_and_fabric_hosts());
  auto settings = nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
  settings["network_settings"]["curseforge_base_url"] = services.curseforge_base();
  write_file(home_.path() / ".fernwick" / "common.json", settings.dump());

  const fs::path signals = home_.path() / "signals";
  fs::create_directories(signals);
  LauncherProcess launcher({}, {{"FERNWICK_IP_INFO_URL", services.ip_info_base()}});
  wait_ready(launcher);
  const std::string id = add_installation(launcher, "Песочница");
  ASSERT_EQ(launcher.client().call("add_free_account", R"({"name":"Steve_Test"})").status, 200);
  auto running = std::async(std::launch::async, [&] {
    return flow(launcher, "sources",
                {{"FW_SIGNALS", signals.string()}, {"FW_HOME", home_.path().string()}});
  });
  // Once the mod is in, the source publishes a newer version for the update check to find.
  const bool installed = wait_until([&] {
    return fs::exists(signals / "installed") ||
           running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  if (installed && fs::exists(signals / "installed")) {
    services.add_modrinth_project("tinymod", {tiny("t2", "2.0.0", "2024-06-01T00:00:00Z"),
                                              tiny("t1", "1.0.0", "2024-01-01T00:00:00Z")});
    write_file(signals / "newer", "");
  }
  const auto [status, output] = running.get();
  EXPECT_EQ(status, 0) << "flow sources:\n" << output;
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
  // The newest version, installed again over the one picked back, is the mod's one file.
  EXPECT_EQ(read_file(game_dir / "mods" / "tiny-mod-2.0.0.jar"), tiny_jars.at("2.0.0"));
  EXPECT_FALSE(fs::exists(game_dir / "mods" / "tiny-mod-1.0.0.jar"));
  EXPECT_FALSE(fs::exists(game_dir / "mods" / "locked.jar"));

  // The restore put the pack back at 1.0.0: its record, its files and no offer left.
  const auto pack = installation_named(launcher, "Пак");
  ASSERT_TRUE(pack.is_object());
  EXPECT_EQ(pack.at("linked_modpack").at("version_id"), "p1") << pack.dump();
  const fs::path pack_dir =
      home_.path() / ".fernwick" / "installations" / pack.at("id").get<std::string>();
  EXPECT_EQ(read_file(pack_dir / "mods" / "beta.jar"), "jar of beta");
  EXPECT_EQ(read_file(pack_dir / "config" / "pack.toml"), "1.0.0");
  EXPECT_FALSE(fs::exists(pack_dir / "mods" / "gamma.jar"));
  EXPECT_EQ(read_file(pack_dir / "saves" / "Мир" / "level.dat"), "до обновления");
  EXPECT_EQ(read_file(pack_dir / "saves" / "Новый мир" / "level.dat"), "сделан после обновления");
  EXPECT_EQ(launcher.client().call("pending_modpack_rollbacks").body, "[]");
}

// A player's day in one walk of the page: a pack installed, worlds made before its update (one a
// link to a world kept outside), the update with the copy of the worlds, worlds played after it,
// a crash and the offer to go back accepted, worlds made since, a game, the update's snapshot
// restored from its card, a Prism instance imported and the pack played again. Every world the
// player made is still in place by file: those the snapshot holds as it holds them, the others
// as last written, the link still a link to the untouched world outside, and the imported
// instance's world in the new installation under its own name, though a link to it sorts first.
TEST_F(PageE2eTest, APlayersDayKeepsEveryWorldThePlayerMade) {
  FakeContentServices services;
  const TempFolder scratch;
  serve_only_tiny_pack(services, scratch.path());
  const fs::path prism = seed_prism();
  // In the other launcher a link beside its world points at it, and sorts first.
  const fs::path prism_saves = prism / "instances" / "tiny-forge" / ".minecraft" / "saves";
  fs::create_directory_symlink(prism_saves / "Island", prism_saves / "Hill");
  const fs::path outside = home_.path() / "Worlds" / "Дальний мир";
  write_file(outside / "level.dat", "вне установки");

  LauncherProcess launcher({}, {{"FERNWICK_IP_INFO_URL", services.ip_info_base()}});
  wait_ready(launcher);
  ASSERT_EQ(launcher.client().call("add_free_account", R"({"name":"Steve_Test"})").status, 200);
  run_flow(launcher, "playersDay",
           {{"FW_HOME", home_.path().string()}, {"FW_OUTSIDE", outside.string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  const auto pack = installation_named(launcher, "Пак");
  ASSERT_TRUE(pack.is_object());
  EXPECT_EQ(pack.at("linked_modpack").at("version_id"), "p1") << pack.dump();
  const fs::path saves =
      home_.path() / ".fernwick" / "installations" / pack.at("id").get<std::string>() / "saves";
  const std::pair<const char*, const char*> worlds[] = {
      {"Мир", "до обновления"},                         // the snapshot's, as it holds it
      {"Старый", "старый до обновления"},               // the snapshot's, as it holds it
      {"После обновления", "сделан после обновления"},  // made after the update
      {"Замок", "сделан после отката"},                 // made after going back
  };
  const auto level_of = [](const fs::path& world) {
    return fs::exists(world / "level.dat") ? read_file(world / "level.dat") : "(no level.dat)";
  };
  for (const auto& [name, level] : worlds) {
    SCOPED_TRACE(name);
    EXPECT_EQ(level_of(saves / name), level);
  }
  EXPECT_TRUE(fs::is_symlink(saves / "Ссылка")) << "the linked world is no longer a link";
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(saves / "Ссылка", error), outside) << error.message();
  EXPECT_EQ(read_file(outside / "level.dat"), "вне установки");
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(saves)) listed.push_back(entry.path().filename());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed,
            (std::vector<std::string>{"Замок", "Мир", "После обновления", "Ссылка", "Старый"}));
  EXPECT_EQ(launcher.client().call("pending_modpack_rollbacks").body, "[]");

  const auto imported = installation_named(launcher, "Tiny Forge");
  ASSERT_TRUE(imported.is_object());
  const fs::path imported_dir =
      home_.path() / ".fernwick" / "installations" / imported.at("id").get<std::string>();
  EXPECT_EQ(level_of(imported_dir / "saves" / "Island"), "level");
  EXPECT_EQ(level_of(prism_saves / "Island"), "level");
  EXPECT_TRUE(fs::is_symlink(prism_saves / "Hill")) << "importing copies, Prism keeps its link";
}

// Tiny Pack updated, its game crashed and the offer to go back taken: the play panel says which
// version the pack went back to until the pack is updated again, in Russian and in English.
TEST_F(PageE2eTest, TheNoteOfAPackGoneBackGoesOnceThePackIsUpdatedAgain) {
  FakeContentServices services;
  const TempFolder scratch;
  serve_only_tiny_pack(services, scratch.path());
  LauncherProcess launcher({}, {{"FERNWICK_IP_INFO_URL", services.ip_info_base()}});
  wait_ready(launcher);
  ASSERT_EQ(launcher.client().call("add_free_account", R"({"name":"Steve_Test"})").status, 200);
  run_flow(launcher, "packNote", {{"FW_HOME", home_.path().string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// Three mods installed from the fake Modrinth, each with a newer version out: the mod list
// updates one from its row and the other two at once; Gamma's newer file does not match its
// published digest, so Gamma keeps its file.
TEST_F(PageE2eTest, ModUpdatesAreAppliedFromTheModList) {
  FakeContentServices services;
  const TempFolder scratch;
  std::map<std::string, std::string> jars;  // by file name, made once
  const auto jar = [&](const std::string& id, const std::string& name, const std::string& number) {
    auto [at, made] = jars.try_emplace(id + "-" + number + ".jar");
    if (made)
      at->second = zip_bytes(
          scratch.path(),
          {{"fabric.mod.json",
            nlohmann::json{{"schemaVersion", 1}, {"id", id}, {"name", name}, {"version", number}}
                .dump()}});
    return at->second;
  };
  const auto version = [&](const std::string& id, const std::string& name,
                           const std::string& number) {
    return FakeContentVersion{
        .id = id + "-" + number,
        .version_number = number,
        .files = {{.name = id + "-" + number + ".jar", .bytes = jar(id, name, number)}},
        .game_versions = {"1.21.1"},
        .date =
            number == "1.0" || number == "1.0.0" ? "2024-01-01T00:00:00Z" : "2024-06-01T00:00:00Z"};
  };
  const struct {
    const char* id;
    const char* name;
    const char* old_number;
    const char* new_number;
  } mods[] = {{"alpha", "Alpha Mod", "1.0.0", "2.0.0"},
              {"beta", "Beta Mod", "1.0", "1.1"},
              {"gamma", "Gamma Mod", "1.0", "1.1"}};
  for (const auto& mod : mods)
    services.add_modrinth_project(mod.id, {version(mod.id, mod.name, mod.old_number)});
  use_content_services(services);
  LauncherProcess launcher;
  wait_ready(launcher);
  auto fabric = new_installation_json("Моды", "1.21.1");
  fabric["modloader"] = {{"type", "Fabric"}, {"version", "0.16.9"}};
  const auto added =
      launcher.client().call("add_installation", nlohmann::json{{"installation", fabric}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = nlohmann::json::parse(added.body).at("id");
  for (const auto& mod : mods) {
    const auto installed = launcher.client().call("download_modification",
                                                  nlohmann::json{{"source", "modrinth"},
                                                                 {"installationId", id},
                                                                 {"modificationId", mod.id},
                                                                 {"modificationName", mod.name},
                                                                 {"gameVersion", "1.21.1"},
                                                                 {"loader", "fabric"},
                                                                 {"contentType", "mods"}}
                                                      .dump());
    ASSERT_EQ(installed.status, 200) << installed.body;
  }
  // The newer versions: Beta's file comes slowly, Gamma's is not what the service publishes.
  for (const auto& mod : mods) {
    auto newer = version(mod.id, mod.name, mod.new_number);
    if (std::string(mod.id) == "gamma") newer.files[0].sha1 = std::string(40, '0');
    services.add_modrinth_project(mod.id, {newer, version(mod.id, mod.name, mod.old_number)});
    if (std::string(mod.id) == "beta") {
      const auto& file = newer.files[0];
      services.server()
          .on("GET", FakeContentServices::file_path(mod.id, file))
          .reply(FakeResponse::text(200, file.bytes)
                     .stall_after(file.bytes.size() / 2, std::chrono::milliseconds(3000)));
    }
  }
  run_flow(launcher, "modUpdates", {{"FW_INSTALLATION", id}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  const fs::path mods_dir = home_.path() / ".fernwick" / "installations" / id / "mods";
  EXPECT_EQ(read_file(mods_dir / "alpha-2.0.0.jar"), jar("alpha", "Alpha Mod", "2.0.0"));
  EXPECT_EQ(read_file(mods_dir / "beta-1.1.jar"), jar("beta", "Beta Mod", "1.1"));
  EXPECT_TRUE(fs::exists(mods_dir / "gamma-1.0.jar")) << "the failed update lost the mod";
  for (const char* gone : {"alpha-1.0.0.jar", "beta-1.0.jar", "gamma-1.1.jar"})
    EXPECT_FALSE(fs::exists(mods_dir / gone)) << gone;
}

// A Prism instance (a small tree shaped as Prism writes it) is found where Prism keeps its data,
// chosen and imported from the installations screen; its mods and worlds come along.
TEST_F(PageE2eTest, ImportBringsAPrismInstanceOver) {
  const fs::path prism = seed_prism();
  // The official launcher's profile plays in the launcher's own folder, shared by all of them.
  write_file(home_.path() / ".minecraft" / "launcher_profiles.json",
             R"({"profiles":{"shared":{"name":"Общая","lastVersionId":"1.20.1"}}})");
  // An archive the flow cancels while it unpacks: the unpacking holds at the archive's first
  // file until the flow says the launcher has answered the cancel.
  const fs::path archive = home_.path() / "Downloads" / "pack.zip";
  fs::create_directories(archive.parent_path());
  std::vector<ZipMember> members;
  for (int entry = 0; entry < 40; ++entry)
    members.push_back({"overrides/data/part-" + std::to_string(entry) + ".bin",
                       std::string(4096, static_cast<char>(entry))});
  write_zip(archive, members);
  // A ZIP of other files than an installation, as a download folder holds them.
  const fs::path not_pack = home_.path() / "Downloads" / "screenshots.zip";
  write_zip(not_pack, {{"2024-06-01_12.00.00.png", one_pixel_png()}});
  const fs::path signals = home_.path() / "signals";
  fs::create_directories(signals);
  HoldPoint unpacking("open-before:/overrides/data/part-0.bin");
  LauncherProcess launcher({},
                           {{"LD_PRELOAD", FERNWICK_STOP_SHIM}, {"FW_HOLD_AT", unpacking.entry()}});
  wait_ready(launcher);
  auto running = std::async(std::launch::async, [&] {
    return flow(launcher, "importing",
                {{"FW_ARCHIVE", archive.string()},
                 {"FW_NOT_PACK", not_pack.string()},
                 {"FW_SIGNALS", signals.string()}});
  });
  wait_until([&] {
    return fs::exists(signals / "cancelled") ||
           running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  // The cancel may be taken before the unpacking reaches the first file, or while it holds
  // there: a held unpacking is let go once the cancel was answered, and the import ends either way.
  while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (unpacking.reached()) unpacking.release();
  }
  const auto [status, output] = running.get();
  EXPECT_EQ(status, 0) << "flow importing:\n" << output;
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  const auto imported = installation_named(launcher, "Tiny Forge");
  ASSERT_TRUE(imported.is_object());
  EXPECT_EQ(imported["version"], "1.20.1");
  EXPECT_EQ(imported["modloader"]["type"], "Forge");
  const fs::path game_dir =
      home_.path() / ".fernwick" / "installations" / imported["id"].get<std::string>();
  EXPECT_EQ(read_file(game_dir / "mods" / "tiny.jar"), "not really a jar");
  EXPECT_EQ(read_file(game_dir / "saves" / "Island" / "level.dat"), "level");
  EXPECT_TRUE(fs::exists(prism / "instances" / "tiny-forge" / "instance.cfg"))
      << "importing copies, the other launcher keeps its instance";
}

// Every screen of the route table and the console window, walked at both sizes with axe, over a
// home as a player's holds it: two installations of 1.21.1 sharing the version's folder, each
// with a mod of its own and one with a snapshot taken before a reinstall, an offline account
// beside the product account, two releases in the changelog, and the social, co-op and content
// services as loopback fakes.
class EveryScreenTest : public PageE2eTest {
 protected:
  static constexpr std::uint64_t kModBytes = 200 * 1024;
  static constexpr std::uint64_t kVersionBytes = 3 * 1024 * 1024;

  void walk(const std::string& phase) {
    FakeSocialWorld world;
    FakeCoopService coop;
    FakeContentServices sources;
    const std::string base = versions_.base();
    std::string first;
    std::string second;
    {
      LauncherProcess launcher;
      wait_ready(launcher);
      first = add_installation(launcher, "Обход");
      second = add_installation(launcher, "Второй обход");
      EXPECT_EQ(launcher.terminate().code, 0);
    }
    write_file(home_.path() / ".minecraft" / "versions" / "1.21.1" / "1.21.1.jar",
               std::string(kVersionBytes, 'j'));
    for (const auto& id : {first, second}) {
      write_file(home_.path() / ".fernwick" / "installations" / id / "mods" / "own.jar",
                 std::string(kModBytes, 'm'));
    }
    const fs::path game_dir = home_.path() / ".fernwick" / "installations" / first;
    store::snapshots().take({.installation_id = first,
                             .game_dir = game_dir,
                             .version = "1.21.1",
                             .version_type = "release",
                             .reason = "modpack_reinstall",
                             .label = "1.0.0"});
    write_file(home_.path() / ".fernwick" / "common.json",
               nlohmann::json{{"network_settings",
                               {{"social_base_url", world.social_base()},
                                {"servers_base_url", world.servers_base()},
                                {"modrinth_base_url", sources.modrinth_base()},
                                {"curseforge_base_url", sources.curseforge_base()},
                                {"forge_files_base_url", base + "/"},
                                {"fabric_meta_base_url", base},
                                {"quilt_meta_base_url", base}}}}
                   .dump());
    seed_fernwick_account("screens-token");
    // Every search finds the same two projects, one with a long name and description.
    sources.set_modrinth_hits(
        nlohmann::json::array(
            {FakeContentServices::modrinth_hit("pack-1", "Winter Adventures"),
             FakeContentServices::modrinth_hit(
                 "pack-2", "The Very Long Named Ultimate Survival Experience Modpack Edition",
                 std::string(60, 'w') + " and a description that goes on for a while")}),
        2);
    // The co-op fake answers the product's service host, where the releases are listed too.
    coop.rest()
        .on("GET", "/api/v1/updater/public/new-updater/releases")
        .reply(FakeResponse::json(nlohmann::json{
            {"items",
             {{{"version", "1.2.0"},
               {"channel", "release"},
               {"notes", "Faster starts\n- The console keeps the game's order"},
               {"pub_date", "2026-12-01T00:00:00Z"}},
              {{"version", "1.1.0"},
               {"channel", "release"},
               {"notes", "Named accent colours"},
               {"pub_date", "2026-11-01T00:00:00Z"}}}},
            {"page", 1},
            {"page_count", 1},
            {"total", 2}}.dump()));
    const std::string map = world.news_host_map() + ";" + coop.host_map_text() + ";" +
                            sources.cdn_host_map() + ";" + std::getenv("FERNWICK_HOST_MAP");
    LauncherProcess launcher(
        {}, {{"FERNWICK_HOST_MAP", map}, {"FERNWICK_IP_INFO_URL", sources.ip_info_base()}});
    wait_ready(launcher);
    ASSERT_EQ(launcher.client().call("add_free_account", R"({"name":"Steve_Test"})").status, 200);
    // The backend names, for each installation, the size of the version folder it shares; the
    // page counts that folder once.
    const auto storage = nlohmann::json::parse(launcher.client().call("get_storage_info").body);
    int measured = 0;
    for (const auto& installation : storage.at("installations")) {
      if (installation.at("id") != first && installation.at("id") != second) continue;
      ++measured;
      EXPECT_EQ(installation.at("version_bytes"), kVersionBytes) << installation.dump();
      EXPECT_EQ(installation.at("mods").at(0).at("bytes"), kModBytes) << installation.dump();
    }
    EXPECT_EQ(measured, 2) << storage.dump();
    run_flow(launcher, phase,
             {{"FW_INSTALLATION", first},
              {"FW_SECOND", second},
              {"FW_MOD_BYTES", std::to_string(kModBytes)},
              {"FW_VERSION_BYTES", std::to_string(kVersionBytes)},
              {"FW_ARTICLE", "1"},
              {"FW_NICKNAME", "frog🐸"},
              {"FW_SERVER", "north"}});
    if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  }
};

TEST_F(EveryScreenTest, EveryScreenReadsAt1280x800) { walk("screens"); }

TEST_F(EveryScreenTest, EveryScreenReadsAt800x600) { walk("screensSmall"); }

// The update service offers 99.0.0 with hostile notes.
void offer_update(FakeVersionServer& versions) {
  versions.server()
      .on("GET", "/api/v1/updater/public/new-updater/check/*")
      .reply(FakeResponse::json(nlohmann::json{
          {"version", "99.0.0"},
          {"notes", "<script>window.__pwned=1</script>\nFaster starts"},
          {"platforms",
           {{"linux-x86_64", {{"url", versions.base() + "/update.AppImage"}, {"signature", "x"}}},
            {"linux-aarch64",
             {{"url", versions.base() + "/update.AppImage"}, {"signature", "x"}}}}}}
                                    .dump()));
}

// At start a newer launcher is offered with its notes (hostile ones shown as text); this
// launcher is no AppImage, so it says it cannot update itself and offers no install; «Позже» is
// kept by the launcher beside the settings, never in them, so no browser offers it again; the
// changelog pages through twelve releases ten at a time, a beta among them. Started as an
// AppImage on a writable disk, it offers the install, whose failed download replaces nothing.
TEST_F(PageE2eTest, AnUpdateIsOfferedAtStartAndTheChangelogPages) {
  offer_update(versions_);
  versions_.server()
      .on("GET", "/api/v1/updater/public/new-updater/releases")
      .reply_with([](const RecordedRequest& r) {
        const bool second = r.query.find("page=2") != std::string::npos;
        nlohmann::json items = nlohmann::json::array();
        for (int i = second ? 10 : 0; i < (second ? 12 : 10); ++i) {
          items.push_back({{"version", "1." + std::to_string(12 - i) + ".0"},
                           {"channel", i == 1 ? "beta" : "stable"},
                           {"notes", "Release notes " + std::to_string(12 - i)},
                           {"pub_date", "2026-01-01T00:00:00Z"}});
        }
        return FakeResponse::json(nlohmann::json{
            {"items", items},
            {"page", second ? 2 : 1},
            {"page_count", 2},
            {"total", 12}}.dump());
      });
  {
    LauncherProcess launcher;
    wait_ready(launcher);
    run_flow(launcher, "updates");
    if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
    EXPECT_EQ(versions_.server().count("/update.AppImage"), 0u)
        << "nothing is fetched for a launcher that could not put it in place";
    launcher.terminate();
  }
  // The settings file holds the network settings record alone, the version put off is in a file
  // of its own; the next launcher, started as an AppImage with nothing put off, offers the update.
  const auto settings =
      nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
  EXPECT_EQ(settings["network_settings"].size(), 28u) << settings["network_settings"].dump();
  EXPECT_FALSE(settings["network_settings"].contains("update_later_version"));
  const fs::path put_off = home_.path() / ".fernwick" / "update-later.json";
  EXPECT_EQ(nlohmann::json::parse(read_file(put_off)), (nlohmann::json{{"version", "99.0.0"}}));
  fs::remove(put_off);
  const fs::path appimage = home_.path() / "Applications" / "Fernwick.AppImage";
  write_file(appimage, "the running launcher");
  LauncherProcess installable({}, {{"APPIMAGE", appimage.string()}});
  wait_ready(installable);
  run_flow(installable, "updatesInstall");
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  EXPECT_EQ(read_file(appimage), "the running launcher");
}

// The update a player put off in the last version, which kept it in common.json, stays put off
// in a browser too.
TEST_F(PageE2eTest, AnUpdatePutOffInTheSettingsOfTheLastVersionIsNotOfferedInABrowser) {
  offer_update(versions_);
  const fs::path common = home_.path() / ".fernwick" / "common.json";
  auto settings = nlohmann::json::parse(read_file(common));
  settings["network_settings"]["update_later_version"] = "99.0.0";
  write_file(common, settings.dump());
  LauncherProcess launcher;
  wait_ready(launcher);
  run_flow(launcher, "updatesPutOff");
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
}

// A version the window's page put off in its own storage, as the last version kept it, goes to
// the launcher, which keeps it for every page.
TEST_F(PageE2eTest, AnUpdatePutOffInAPagesOwnStorageGoesToTheLauncher) {
  offer_update(versions_);
  LauncherProcess launcher;
  wait_ready(launcher);
  run_flow(launcher, "updatesPageKept");
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;
  EXPECT_EQ(launcher.client().call("get_put_off_update").body, R"("99.0.0")");
}

// A new user reads the news, posts, comments, likes and reports in the feed, follows profiles,
// edits their own and adds a catalogue server, against the social service, the catalogue and
// the news server of one loopback fake whose texts try to run script in the page.
TEST_F(PageE2eTest, NewsFeedProfilesAndCommunitiesShowStrangersTextsAsText) {
  FakeSocialWorld world;
  const std::string base = versions_.base();
  write_file(home_.path() / ".fernwick" / "common.json",
             nlohmann::json{{"network_settings",
                             {{"social_base_url", world.social_base()},
                              {"servers_base_url", world.servers_base()},
                              {"forge_files_base_url", base + "/"},
                              {"fabric_meta_base_url", base},
                              {"quilt_meta_base_url", base}}}}
                 .dump());
  seed_fernwick_account("social-token");
  // The news origin goes to the fake; the first pair of an origin wins.
  const std::string map = world.news_host_map() + ";" + std::getenv("FERNWICK_HOST_MAP");
  LauncherProcess launcher({}, {{"FERNWICK_HOST_MAP", map}});
  wait_ready(launcher);
  add_installation(launcher, "Сервер");
  run_flow(launcher, "social");

  // One report of the post with its reason, one of a comment; nothing of the deleted post left.
  const auto reports = world.reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front()["path"], "/api/v1/social/posts/p-img/report");
  EXPECT_EQ(reports.front()["body"]["reasons"], nlohmann::json::array({"spam"}));
  const auto followed = world.followed();
  EXPECT_NE(std::find(followed.begin(), followed.end(), "frog🐸"), followed.end());
  EXPECT_NE(std::find(followed.begin(), followed.end(), "player1"), followed.end());
  for (const auto& post : world.posts())
    EXPECT_NE(post["author"]["nickname"], FakeSocialWorld::kMe);
}

// A skin saved from a file the (played) file dialog chose, turned in the 3D viewer, renamed,
// given a cape, copied and the copy deleted: the library on disk holds what the page showed.
TEST_F(PageE2eTest, TheSkinWorkshopSavesFromTheFileDialogAndShowsTheSkinIn3D) {
  const fs::path skin = home_.path() / "chosen" / "my skin.png";
  const fs::path cape = home_.path() / "chosen" / "cape.png";
  write_file(skin, png_file(skin_picture(64, 64)));
  write_file(cape, png_file(cape_picture(64, 32)));
  LauncherProcess launcher;
  wait_ready(launcher);
  run_flow(launcher, "skins", {{"FW_SKIN", skin.string()}, {"FW_CAPE", cape.string()}});

  const auto saved = nlohmann::json::parse(launcher.client().call("get_saved_skins").body);
  ASSERT_EQ(saved.size(), 1U) << saved.dump();
  EXPECT_EQ(saved[0]["name"], "Переименованный");
  EXPECT_EQ(saved[0]["variant"], "classic");
  EXPECT_EQ(saved[0]["has_cape"], true);
}

// The product account's head is asked of the product's skin service by its uuid, never of the
// game's account API by its name (which another player owns there); its cape is uploaded from
// the file dialog and reset, each reaching the service with the account's session. A library
// skin worn on it is refused once by the service (a reason in its answer), then goes on (marked
// worn in every browser, a skin of another picture never), and the account's skin is reset.
TEST_F(PageE2eTest, TheProductAccountShowsItsOwnHeadAndChangesItsCape) {
  const std::string uuid = "0b7c7d5e-1111-4222-8333-444455556666";
  FakeHttpServer textures;
  FakeSkinService skins("https://textures.minecraft.net");
  FakeMojangServices mojang;
  skins.player(uuid).reply(FakeResponse::json(
      skin_record(uuid, FakeSocialWorld::kMe, "https://textures.minecraft.net/texture/own",
                  "classic", std::nullopt)));
  textures.on("GET", "/texture/own").reply(FakeResponse::text(200, png_file(skin_picture(64, 64))));
  textures.on("GET", "/texture/uploaded-cape")
      .reply(FakeResponse::text(200, png_file(cape_picture(64, 32))));
  textures.on("GET", "/texture/uploaded-skin")
      .reply(FakeResponse::text(200, png_file(skin_picture(64, 64))));
  // The first skin upload is refused with the service's reason; the next ones go on.
  skins.server.on("POST", "/api/v1/skins/public/skins/me/skin")
      .reply_with(
          [&skins, refused = std::make_shared<std::atomic<bool>>(false)](const RecordedRequest&) {
            if (!refused->exchange(true))
              return FakeResponse::json(R"({"detail":"Skin rejected by moderation"})", 400);
            skins.me_skin = "https://textures.minecraft.net/texture/uploaded-skin";
            return skins.me();
          });
  mojang.add_player(FakeSocialWorld::kMe, "99999999999999999999999999999999",
                    FakeMojangServices::textures_json(
                        "99999999999999999999999999999999", FakeSocialWorld::kMe,
                        "https://textures.minecraft.net/texture/stranger", std::nullopt));
  const fs::path cape = home_.path() / "chosen" / "cape.png";
  write_file(cape, png_file(cape_picture(64, 32)));
  const fs::path skin = home_.path() / "chosen" / "festive.png";
  write_file(skin, png_file(skin_picture(64, 64)));
  const fs::path other_skin = home_.path() / "chosen" / "other.png";
  write_file(other_skin, png_file(skin_picture(64, 32)));
  seed_fernwick_account("skins-token");
  const std::string map =
      skin_services_host_map(skins, mojang, textures) + ";" + std::getenv("FERNWICK_HOST_MAP");
  LauncherProcess launcher({}, {{"FERNWICK_HOST_MAP", map}});
  wait_ready(launcher, "");
  run_flow(launcher, "accountSkins",
           {{"FW_CAPE", cape.string()},
            {"FW_SKIN", skin.string()},
            {"FW_OTHER_SKIN", other_skin.string()}});
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  EXPECT_GE(skins.server.count("/api/v1/skins/public/skins/" + uuid), 1u);
  EXPECT_EQ(mojang.server.count("/users/profiles/minecraft/" + std::string(FakeSocialWorld::kMe)),
            0u);
  // Worn twice (refused, then on), then reset to the default skin.
  const auto worn = skins.server.requests("/api/v1/skins/public/skins/me/skin");
  ASSERT_EQ(worn.size(), 3u);
  EXPECT_EQ(worn[0].method, "POST");
  EXPECT_EQ(worn[1].method, "POST");
  EXPECT_EQ(worn[2].method, "DELETE");
  const auto uploads = skins.server.requests("/api/v1/skins/public/skins/me/cape");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].method, "POST");
  EXPECT_EQ(uploads[1].method, "DELETE");
  for (const auto& request : uploads)
    EXPECT_EQ(request.header("Authorization"), "Bearer skins-token");
}

// A host opens a lobby from the page, plays its installation (the fake game, standing in for
// 1.21.1, opens its world to the network) and closes it; a player joins the lobby the co-op
// service holds from a link a second start of the launcher hands over, sees its players and
// leaves; each step reaches the loopback service with the Fernwick account's session.
// The lobby the service holds runs Fabric with two mods from Modrinth that the player has not
// got (the service warns so when they join); the player prepares a new installation for it,
// then the Fabric installation they have.
TEST_F(PageE2eTest, TheCoopScreenHostsALobbyAndJoinsOneFromAnInvitation) {
  FakeCoopService service;
  service.put_lobby(
      "abcdefghij12",
      R"({"session_id":"abcdefghij12","status":"WAITING","runtime":{"kind":"loader",)"
      R"("mc_version":"1.21.1","loader":{"type":"fabric","version":"0.16.9"},"modpack":null,)"
      R"("mods":[{"source":"modrinth","project_id":"tinymod","version_id":"t1",)"
      R"("file_name":"tiny-mod-1.0.0.jar","name":"Tiny Mod","kind":"mod"},)"
      R"({"source":"modrinth","project_id":"lampmod","version_id":"l1",)"
      R"("file_name":"lamp-mod-2.1.jar","name":"Lamp Mod","kind":"mod"}]},"host_name":"Hosty",)"
      R"("player_count":2,"max_players":4,"players":[{"name":"Hosty","uuid":"h-1"},)"
      R"({"name":"Гость","uuid":"g-1"}],"connect":{"host":"abcdefghij12.play.fernwick.app","port":25565}})");
  // The service lets the player in with a warning about what their game lacks and a loader it
  // names in lower case, as it does.
  service.set_join_answer(
      R"({"joined":true,"status":"WAITING","runtime":{"kind":"loader","mc_version":"1.21.1",)"
      R"("loader":{"type":"fabric","version":"0.16.9"},"modpack":null,"mods":[]},)"
      R"("compatibility":{"compatible":true,"checked":true,"mismatches":[{"field":"mods",)"
      R"("expected":"Tiny Mod, Lamp Mod","actual":null,"enforcement":"warn"},{"field":"loader",)"
      R"("expected":"fabric","actual":"quilt","enforcement":"warn"}]}})");
  FakeContentServices sources;
  const TempFolder scratch;
  const std::string tiny_jar =
      zip_bytes(scratch.path(),
                {{"fabric.mod.json", R"({"schemaVersion":1,"id":"tinymod","version":"1.0.0"})"}});
  const std::string lamp_jar =
      zip_bytes(scratch.path(),
                {{"fabric.mod.json", R"({"schemaVersion":1,"id":"lampmod","version":"2.1"})"}});
  sources.add_modrinth_project("tinymod",
                               {{.id = "t1",
                                 .version_number = "1.0.0",
                                 .files = {{.name = "tiny-mod-1.0.0.jar", .bytes = tiny_jar}},
                                 .game_versions = {"1.21.1"}}});
  // The mod downloads slowly enough for its progress to be seen.
  sources.add_modrinth_project("lampmod",
                               {{.id = "l1",
                                 .version_number = "2.1",
                                 .files = {{.name = "lamp-mod-2.1.jar", .bytes = lamp_jar}},
                                 .game_versions = {"1.21.1"}}});
  sources.set_latency(std::chrono::milliseconds(300));
  auto settings = nlohmann::json::parse(read_file(home_.path() / ".fernwick" / "common.json"));
  settings["network_settings"]["modrinth_base_url"] = sources.modrinth_base();
  write_file(home_.path() / ".fernwick" / "common.json", settings.dump());
  seed_fernwick_account("coop-token");
  serve_fake_game_versions(versions_, FERNWICK_FAKE_GAME_JAR, {"1.21.1"});
  // The co-op origins go to the fake; the first pair of an origin wins.
  const std::string map = service.host_map_text() + ";" + sources.cdn_host_map() + ";" +
                          fake_game_host_map(versions_.base()) + ";" +
                          std::getenv("FERNWICK_HOST_MAP");
  ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
  LauncherProcess launcher;
  wait_ready(launcher);
  ASSERT_EQ(launcher.client().call("add_free_account", R"({"name":"Host_Player"})").status, 200);
  const std::string host_id = add_installation(launcher, "Сервер");
  const fs::path host_dir = home_.path() / ".fernwick" / "installations" / host_id;
  // It crashes first; the flow then makes it open its world to the network.
  const fs::path host_script = host_dir / "fake-game-script.txt";
  write_file(host_script,
             "err Exception in thread \"main\" java.lang.RuntimeException: boom\nexit 1\n");
  auto fabric = new_installation_json("Фабрика", "1.21.1");
  fabric["modloader"] = {{"type", "Fabric"}, {"version", "0.16.9"}};
  const auto added =
      launcher.client().call("add_installation", nlohmann::json{{"installation", fabric}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string fabric_id = nlohmann::json::parse(added.body).at("id");
  const fs::path signals = home_.path() / "signals";
  fs::create_directories(signals);
  auto running = std::async(std::launch::async, [&] {
    return flow(launcher, "coop",
                {{"FW_SIGNALS", signals.string()},
                 {"FW_HOST_SCRIPT", host_script.string()},
                 {"FW_HOST_ID", host_id}});
  });
  if (flow_signalled(signals / "link", running)) {
    LauncherProcess second({"fernwick://join/ABCDEFGHIJ12"}, Env{}, platform::Output::kPipe);
    EXPECT_EQ(second.wait_for_exit().code, 0);
  }
  const auto [status, output] = running.get();
  EXPECT_EQ(status, 0) << "flow coop:\n" << output;
  if (HasFailure()) std::cerr << read_file(LauncherProcess::log_file()) << std::endl;

  // The host's Play started the lobby's installation.
  EXPECT_TRUE(fs::exists(host_dir / "fake-game-record.txt"));
  const auto calls = service.calls();
  const auto called = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  std::string all;
  for (const auto& call : calls) all += call + "\n";
  EXPECT_TRUE(called("POST /lobbies")) << all;
  EXPECT_TRUE(called("DELETE /lobbies/lobby000001")) << all;
  EXPECT_TRUE(called("DELETE /lobbies/lobby000002")) << all;
  EXPECT_TRUE(called("POST /lobbies/abcdefghij12/join")) << all;
  EXPECT_TRUE(called("POST /lobbies/abcdefghij12/leave")) << all;
  EXPECT_FALSE(service.has_lobby("lobby000001"));
  for (const auto& request :
       service.rest().requests(std::string(FakeCoopService::kPrefix) + "/lobbies"))
    EXPECT_EQ(request.header("Authorization"), "Bearer coop-token");
  EXPECT_EQ(launcher.client().call("get_lobby_state").body, "null");

  // Both installations play the lobby: its game version and loader, its mods in their folders
  // (counted as shared content, so they are not fetched again) and its server in their lists.
  std::vector<nlohmann::json> created;
  for (auto& installation :
       nlohmann::json::parse(launcher.client().call("get_all_installations").body))
    if (installation.at("name") == "Co-op 1.21.1 Fabric") created.push_back(installation);
  ASSERT_EQ(created.size(), 1u) << "installations made for the lobby";
  EXPECT_EQ(created[0].at("version"), "1.21.1");
  EXPECT_EQ(created[0].value("modloader", nlohmann::json()),
            (nlohmann::json{{"type", "Fabric"}, {"version", "0.16.9"}}));
  for (const std::string& id : {created[0].at("id").get<std::string>(), fabric_id}) {
    SCOPED_TRACE(id);
    const fs::path game_dir = home_.path() / ".fernwick" / "installations" / id;
    EXPECT_EQ(read_file(game_dir / "mods" / "tiny-mod-1.0.0.jar"), tiny_jar);
    EXPECT_EQ(read_file(game_dir / "mods" / "lamp-mod-2.1.jar"), lamp_jar);
    EXPECT_TRUE(fs::exists(game_dir / "servers.dat"));
  }
}

// A player without a desktop signs in to the product account from the accounts screen (the page
// shows the address to open, with a copy button), then hosts a lobby and posts in the feed.
TEST_F(PageE2eTest, TheProductSignInWorksWithoutADesktopThenHostsAndPosts) {
  sign_in_from_the_page(false);
}

// With a desktop the launcher hands the sign-in address to the desktop's opener; the page shows
// it too, in case no browser came up. The first hand-over finds no browser, and the page says so.
TEST_F(PageE2eTest, TheProductSignInGoesToTheDesktopsBrowserThenHostsAndPosts) {
  sign_in_from_the_page(true);
}

}  // namespace
}  // namespace fernwick::test
