// A game launch of the built launcher, headless in a temporary home, through the page bridge:
// the game's fixed addresses lead to a loopback fake that serves one version whose client jar is
// the fake game.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "net/http/sha1.h"
#include "support/fakes/fake_game_version.h"
#include "support/files.h"
#include "support/installation_json.h"
#include "support/launcher_events.h"
#include "support/launcher_process.h"
#include "support/zip_builder.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kVersion = kFakeGameVersion;

fs::path data_dir() { return fs::path(std::getenv("HOME")) / ".fernwick"; }

/// The fake game's record ("key=value" lines), empty until it wrote it.
std::vector<std::string> record(const fs::path& game_dir) {
  std::ifstream in(game_dir / "fake-game-record.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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

  /// The launcher has announced its start.
  static bool started(const BridgeClient& client) {
    return eventually([&] { return client.call("has_launcher_start").body == "true"; },
                      "launcher:start");
  }
  /// The launcher has read the fake version list.
  static bool versions_listed(const BridgeClient& client) {
    return eventually(
        [&] { return client.call("get_minecraft_latest_version").body == "\"fake-1\""; },
        "the version list");
  }
  /// Adds an installation of the fake version named `name`; its id, empty after a failure.
  static std::string add_fake_installation(const BridgeClient& client, const char* name) {
    const auto added = client.call(
        "add_installation", json{{"installation", new_installation_json(name, kVersion)}}.dump());
    EXPECT_EQ(added.status, 200) << added.body;
    return added.status == 200 ? json::parse(added.body).at("id").get<std::string>()
                               : std::string();
  }
  /// The version list is read and an offline player is there to play.
  static bool ready_to_play(const BridgeClient& client) {
    return versions_listed(client) &&
           client.call("add_free_account", R"({"name":"Player"})").status == 200;
  }

  TempHome home_;
  FakeVersionServer fake_{FERNWICK_VERSION_SOURCES};
};

TEST_F(GameLaunchE2eTest, StartDownloadsRunsStreamsAndStopsTheFakeGame) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(versions_listed(client));

  // Nothing to start yet: no installation, then no account.
  EXPECT_EQ(client.call("start_minecraft", R"({"installation":"ghost"})").body, "null");
  ASSERT_TRUE(eventually([&] { return events.has("game:error", "Installation ghost not found"); },
                         "ghost"));
  const auto ghost = events.states_ending_in("ghost", "Idle");
  ASSERT_FALSE(ghost.empty());
  EXPECT_EQ(ghost.back(), "Idle");

  const std::string id = add_fake_installation(client, "Fake");
  ASSERT_FALSE(id.empty());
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
  EXPECT_NE(read_file(LauncherProcess::log_file())
                .find("[Fernwick::game][INFO] GameManager::run — name=Fake, version=fake-1, "
                      "modloader=None, optifine=None, game_dir=" +
                      game_dir.string() + "\n"),
            std::string::npos);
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
  EXPECT_EQ(events.states_ending_in(id, "Idle"), in_order);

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

// A profiled launch with VisualVM: its release archive comes from its fixed address through the
// host map and is checked against the pin (this archive's own, set in service-keys.json as the
// test seam); an archive of other bytes is refused before anything lands in the tools folder, and
// the launch ends with the reason. The right one is unpacked into the default game directory's
// tools/visualvm and VisualVM is opened on the game's pid; the second look of the launch finds it
// installed.
TEST_F(GameLaunchE2eTest, AVisualVmLaunchChecksTheArchiveAndOpensItsProgramOnTheGamesPid) {
  const fs::path opened = home_.path() / "visualvm-opened.txt";
  const fs::path zip = home_.path() / "built.zip";
  write_zip(zip, {{"visualvm_221/bin/visualvm",
                   "#!/bin/sh\nprintf '%s %s' \"$1\" \"$2\" > '" + opened.string() + "'\n"},
                  {"visualvm_221/etc/visualvm.conf", "conf"}});
  const std::string archive = read_file(zip);
  fs::remove(zip);
  const std::string release_path = "/oracle/visualvm/releases/download/2.2.1/visualvm_221.zip";
  std::string served = archive + "changed";
  fake_.server().on("GET", release_path).reply_with([&served](const RecordedRequest&) {
    return FakeResponse::text(200, served);
  });
  write_file(data_dir() / "service-keys.json",
             json{{"visualvm_sha256", net::http::sha256_hex(archive)}}.dump());
  ::setenv("FERNWICK_HOST_MAP",
           ("https://github.com=" + fake_.base() + ";" + fake_game_host_map(fake_.base())).c_str(),
           1);
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  const std::string id = add_fake_installation(client, "Profiled");
  ASSERT_FALSE(id.empty());
  const fs::path game_dir = data_dir() / "installations" / id;
  write_file(game_dir / "fake-game-script.txt", "wait\n");
  const fs::path tools = home_.path() / ".minecraft" / "tools";
  const auto profiled = json{{"installation", id}, {"profiler", "visualvm"}}.dump();

  EXPECT_EQ(client.call("start_minecraft_with_profiler", profiled).body, "null");
  const std::string refused = "VisualVM: The VisualVM archive does not match its pinned SHA-256 (" +
                              std::to_string(served.size()) + " bytes)";
  ASSERT_TRUE(eventually([&] { return events.has("game:error", refused); }, "the refusal"));
  ASSERT_TRUE(eventually([&] { return client.call("get_game_state").body == "{}"; }, "Idle"));
  EXPECT_TRUE(record(game_dir).empty()) << "the game started without its profiler";
  EXPECT_FALSE(fs::exists(tools)) << "the refused archive left something in " << tools;

  served = archive;
  EXPECT_EQ(client.call("start_minecraft_with_profiler", profiled).body, "null");
  ASSERT_TRUE(eventually([&] { return !record(game_dir).empty(); }, "the fake game's record"));
  const std::string pid = record(game_dir).front().substr(4);
  ASSERT_TRUE(
      eventually([&] { return fs::exists(opened) && read_file(opened) != ""; }, "VisualVM opened"));
  EXPECT_EQ(read_file(opened), "--openpid " + pid);
  EXPECT_EQ(read_file(tools / "visualvm" / "visualvm_221" / "etc" / "visualvm.conf"), "conf");
  EXPECT_EQ(read_file(tools / "visualvm" / "visualvm_221.zip"), archive);
  EXPECT_EQ(fake_.server().count(release_path), 2u);
  EXPECT_EQ(client.call("stop_minecraft", json{{"installation", id}}.dump()).body, "null");
  ASSERT_TRUE(eventually([&] { return ::kill(std::stoi(pid), 0) != 0; }, "the end of the game"));
  launcher.terminate();
}

// An install's progress as the page gets it: each phase starts from 0 with its whole total
// (every job of the install while verifying, every byte to fetch while downloading) and its
// later events keep that total with an amount that never goes back; the download's end, the
// unpacking, its end and the end of the preparation follow.
TEST_F(GameLaunchE2eTest, AnInstallStartsEachPhaseWithItsWholeTotal) {
  const std::vector<std::string> objects = {"the first object", "the second, longer object",
                                            std::string(5000, 'o')};
  serve_fake_game_version_with_assets(fake_, FERNWICK_FAKE_GAME_JAR, objects);
  // The asset index is read before its job joins the run, which then finds it in place.
  std::uint64_t bytes = fs::file_size(FERNWICK_FAKE_GAME_JAR);
  for (const auto& object : objects) bytes += object.size();
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  const std::string id = add_fake_installation(client, "Progress");
  ASSERT_FALSE(id.empty());
  write_file(data_dir() / "installations" / id / "fake-game-script.txt", "out Started\n");
  EXPECT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  ASSERT_FALSE(events.states_ending_in(id, "Idle").empty());

  // The events folded into their phases: one line for each run of events of one phase and
  // total, named by its first event.
  std::vector<std::string> phases;
  json previous;
  for (const json& event : events.payloads("downloader:progress")) {
    SCOPED_TRACE(event.dump());
    const bool same_phase = !event.is_null() && !previous.is_null() &&
                            event.at("phase") == previous.at("phase") &&
                            event.at("max_value") == previous.at("max_value");
    if (same_phase) {
      EXPECT_GE(event.at("current_value"), previous.at("current_value"));
      EXPECT_LE(event.at("current_value"), event.at("max_value"));
    } else if (event.is_null()) {
      phases.push_back("null");
    } else {
      EXPECT_EQ(event.at("current_value"), 0);
      EXPECT_TRUE(event.at("current_item").is_null());
      phases.push_back(event.at("phase").get<std::string>() + " " +
                       std::to_string(event.at("max_value").get<std::uint64_t>()));
    }
    previous = event;
  }
  // The last null is the preparation's own end, after the Java step.
  const std::vector<std::string> expected = {
      "verifying 5", "downloading " + std::to_string(bytes), "null", "unpacking 0", "null", "null"};
  EXPECT_EQ(phases, expected);
  for (const auto& object : objects) {
    const std::string hash = net::http::sha1_hex(object);
    EXPECT_EQ(fake_.server().count("/" + hash.substr(0, 2) + "/" + hash), 1u) << object;
  }
}

// Starting an installation selects it, as choosing it on the list would; a start the launch
// refuses (no such installation) selects nothing.
TEST_F(GameLaunchE2eTest, StartingAnInstallationMakesItTheCurrentOne) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  std::vector<std::string> ids;
  for (const char* name : {"First", "Second"}) {
    ids.push_back(add_fake_installation(client, name));
    ASSERT_FALSE(ids.back().empty());
    write_file(data_dir() / "installations" / ids.back() / "fake-game-script.txt", "exit 0\n");
  }
  ASSERT_EQ(client.call("set_current_installation", json{{"installation", ids[0]}}.dump()).status,
            200);
  const auto current = [&] {
    return json::parse(client.call("get_current_installation").body).at("id").get<std::string>();
  };
  ASSERT_EQ(current(), ids[0]);

  EXPECT_EQ(client.call("start_minecraft", json{{"installation", "ghost"}}.dump()).body, "null");
  ASSERT_TRUE(eventually([&] { return events.has("game:error", "Installation ghost not found"); },
                         "the refused start"));
  EXPECT_EQ(current(), ids[0]);

  EXPECT_EQ(client.call("start_minecraft", json{{"installation", ids[1]}}.dump()).body, "null");
  ASSERT_TRUE(
      eventually([&] { return events.has("installation:current", ids[1]); }, "the new current"));
  EXPECT_EQ(current(), ids[1]);
  ASSERT_TRUE(eventually([&] { return !events.payloads("installation:played_time").empty(); },
                         "the end of the game"));
  // The choice was saved with the list.
  EXPECT_EQ(json::parse(read_file(data_dir() / "installations.json")).at("current_installation"),
            ids[1]);
  launcher.terminate();
}

/// The lines of the launcher's log under the game launch's target whose message begins with one
/// of `prefixes`, from the target on, in the log's order.
std::vector<std::string> launch_log_lines(const std::vector<std::string>& prefixes) {
  const std::string target = "[Fernwick::game::bootstrap::launch][INFO] ";
  std::istringstream log(read_file(LauncherProcess::log_file()));
  std::vector<std::string> found;
  for (std::string line; std::getline(log, line);) {
    const auto at = line.find(target);
    if (at == std::string::npos) continue;
    const auto message = std::string_view(line).substr(at + target.size());
    if (std::ranges::any_of(prefixes, [&](const auto& p) { return message.starts_with(p); }))
      found.push_back(line.substr(at));
  }
  return found;
}

// A game that writes to its standard output and its standard error in turn, as the JVM's
// warnings and a stack trace fall between the game's log lines, each line flushed (the fake
// game writes to one stream only once the launcher has taken the other's): the lines keep the
// order they arrived in, in the events and in the installation's output, which marks those of
// standard error; the log names each line's stream, each stream's lines in their order.
TEST_F(GameLaunchE2eTest, StandardErrorLinesKeepTheirPlaceAmongTheStandardOutputLines) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  const std::string id = add_fake_installation(client, "Both");
  ASSERT_FALSE(id.empty());
  std::string script;
  std::vector<std::string> written;  // "out stdout N" or "err stderr N", in the order written
  for (int i = 0; i < 300; ++i) {
    // Runs of either stream of one to three lines, so that neither simply alternates.
    const bool error = (i / (1 + i % 3)) % 2 == 1;
    const std::string line = std::string(error ? "err stderr " : "out stdout ") + std::to_string(i);
    script += line + "\n";
    written.push_back(line);
  }
  write_file(data_dir() / "installations" / id / "fake-game-script.txt", script + "exit 0\n");

  ASSERT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).status, 200);
  ASSERT_TRUE(eventually([&] { return !events.payloads("installation:played_time").empty(); },
                         "the end of the game"));
  const auto ours = [](const std::string& text) {
    return text.starts_with("stdout ") || text.starts_with("stderr ");
  };
  std::vector<std::string> texts;
  for (const auto& line : written) texts.push_back(line.substr(4));

  std::vector<std::string> from_events;
  for (const auto& payload : events.payloads("game:log")) {
    if (ours(payload)) from_events.push_back(payload);
  }
  EXPECT_EQ(from_events, texts);

  const json output =
      json::parse(client.call("get_game_output", json{{"installation", id}}.dump()).body);
  const auto marked = output.at("stderr").get<std::vector<std::uint64_t>>();
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < output.at("lines").size(); ++i) {
    const std::string text = output.at("lines")[i];
    const bool from_stderr =
        std::ranges::find(marked, output.at("first").get<std::uint64_t>() + i) != marked.end();
    if (ours(text)) kept.push_back((from_stderr ? "err " : "out ") + text);
  }
  EXPECT_EQ(kept, written);

  std::vector<std::string> logged;
  for (const auto& line : written) {
    logged.push_back("[Fernwick::game::bootstrap::launch][INFO] [game " +
                     std::string(line.starts_with("err") ? "stderr] " : "stdout] ") +
                     line.substr(4));
  }
  // The log file is capped: it may have started afresh during the run, with the newest lines.
  const auto found = launch_log_lines({"[game stdout] stdout ", "[game stderr] stderr "});
  ASSERT_GE(found.size(), 100u);
  EXPECT_EQ(found, std::vector<std::string>(logged.end() - static_cast<std::ptrdiff_t>(std::min(
                                                               found.size(), logged.size())),
                                            logged.end()));
  launcher.terminate();
}

// A loaded marker of standard error ends the launching state at its line, before any line of
// standard output; a marker only standard output has does not, on standard error.
TEST_F(GameLaunchE2eTest, ALoadedMarkerOnStandardErrorEndsTheLaunchingStateAtItsLine) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  const std::string id = add_fake_installation(client, "Sound");
  ASSERT_FALSE(id.empty());
  const std::string stdout_marker = "[Client thread/INFO]: a standard output marker";
  const std::string sound = "Starting up SoundSystem...";
  const std::string after = "[Render thread/INFO]: the first line of standard output";
  write_file(data_dir() / "installations" / id / "fake-game-script.txt",
             "err " + stdout_marker + "\nerr " + sound + "\nout " + after + "\nwait\n");

  ASSERT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).status, 200);
  ASSERT_TRUE(eventually([&] { return events.has("game:log", after); }, "the game's lines"));
  const std::vector<std::string> in_order = {"Downloading", "Processing", "Running", "Idle"};
  EXPECT_EQ(events.states_ending_in(id, "Idle"), in_order);
  const auto idle = events.index_of("game_manager:state", json::array({id, "Idle"}));
  EXPECT_GT(idle, events.index_of("game:log", sound));
  EXPECT_LT(idle, events.index_of("game:log", after));
  // The game still runs: it loaded, it did not end.
  EXPECT_EQ(client.call("get_running_games").body, json::array({id}).dump());
  EXPECT_EQ(launch_log_lines({"[game ", "Game loaded timeout"}),
            (std::vector<std::string>{
                "[Fernwick::game::bootstrap::launch][INFO] [game stderr] " + stdout_marker,
                "[Fernwick::game::bootstrap::launch][INFO] [game stderr] " + sound,
                "[Fernwick::game::bootstrap::launch][INFO] [game stdout] " + after}));
  EXPECT_EQ(client.call("stop_minecraft", json{{"installation", id}}.dump()).status, 200);
  ASSERT_TRUE(eventually([&] { return !events.payloads("installation:played_time").empty(); },
                         "the end of the game"));
  launcher.terminate();
}

// A game that writes far more than the launcher keeps: the kept output stays within a few MiB
// and is read a bounded page at a time, the newest lines among them; every line is logged, and
// the run's first exception still reads from its line, long gone from the kept output.
TEST_F(GameLaunchE2eTest, AGameThatWritesMuchKeepsItsNewestFewMegabytesReadAPageAtATime) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  const std::string id = add_fake_installation(client, "Chatty");
  ASSERT_FALSE(id.empty());
  // 3,000 lines of 4 KiB: 12 MiB, in fewer lines than a line count would have bounded.
  const std::string filler(4096, 'x');
  constexpr int kLines = 3000;
  const std::string exception =
      R"(Exception in thread "main" java.lang.OutOfMemoryError: Java heap space)";
  write_file(data_dir() / "installations" / id / "fake-game-script.txt",
             "out [main/INFO]: Loading Minecraft fake-1\nerr " + exception + "\nlines " +
                 std::to_string(kLines) + " " + filler + "\nexit 1\n");

  ASSERT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).status, 200);
  ASSERT_TRUE(eventually([&] { return !events.payloads("installation:played_time").empty(); },
                         "the end of the game"));
  constexpr std::size_t kMiB = 1024 * 1024;
  const auto read = [&](const json& args) {
    const auto answer = client.call("get_game_output", args.dump());
    EXPECT_LE(answer.body.size(), 2 * kMiB) << "an answer of " << answer.body.size() << " bytes";
    return json::parse(answer.body);
  };
  const json latest = read({{"installation", id}});
  const std::uint64_t total = latest.at("total");
  ASSERT_GE(total, kLines + 2u);
  EXPECT_GT(latest.at("first").get<std::uint64_t>(), 2u);
  EXPECT_EQ(latest.at("exception"), json({{"line", 2}, {"text", exception}}));
  EXPECT_EQ(latest.at("cause"), json({{"kind", "outOfMemory"}, {"subject", "Java heap space"}}));

  // Page by page from the first kept line to the newest.
  std::uint64_t next = latest.at("first");
  std::size_t kept = 0;
  std::string newest;
  for (int pages = 0; next < total && pages < 100; ++pages) {
    const json page = read({{"installation", id}, {"run", latest.at("run")}, {"from", next}});
    ASSERT_EQ(page.at("first"), next);
    ASSERT_FALSE(page.at("lines").empty());
    for (const auto& line : page.at("lines")) kept += line.get<std::string>().size();
    newest = page.at("lines").back();
    next += page.at("lines").size();
  }
  EXPECT_EQ(next, total);
  EXPECT_LE(kept, 8 * kMiB);
  EXPECT_EQ(newest, filler + " " + std::to_string(kLines));

  // The crash notice names the exception, and the log goes on to the last line.
  ASSERT_FALSE(events.payloads("game:error").empty());
  EXPECT_NE(events.payloads("game:error").back().get<std::string>().find(exception),
            std::string::npos);
  const auto logged = launch_log_lines({"[game stdout] " + filler});
  ASSERT_FALSE(logged.empty());
  EXPECT_TRUE(logged.back().ends_with(newest));
  launcher.terminate();
}

// A game that prints a real report and ends: the crash clues of the run name the exception and
// the cause the report shows, read from each line as the game wrote it. Forge's mod crash heads
// its trace with a class whose name says neither Exception nor Error; Java 7 and older name the
// class version they lack in their own words; a 32-bit Java cannot take a large heap at all; a
// heap size the JVM cannot read is no heap too large, an initial heap above the maximum of the
// Java arguments is.
TEST_F(GameLaunchE2eTest, TheCrashCluesNameWhatTheGamesReportSays) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  const std::string id = add_fake_installation(client, "Reports");
  ASSERT_FALSE(id.empty());
  const fs::path reports = fs::path(FERNWICK_TEST_DATA) / "data/game-reports";
  const struct {
    std::string report;
    json exception;
    json cause;
  } cases[] = {
      {"forge-mod-crash.txt",
       {{"line", 4},
        {"text",
         "net.minecraftforge.fml.LoaderExceptionModCrash: Caught exception from Better PvP "
         "(xaerobetterpvp)"}},
       nullptr},
      {"java7-class-version.txt",
       {{"line", 2},
        {"text",
         "Exception in thread \"main\" java.lang.UnsupportedClassVersionError: "
         "net/minecraft/client/main/Main : Unsupported major.minor version 52.0"}},
       {{"kind", "javaTooOld"}, {"subject", "8"}}},
      {"32-bit-java-heap.txt", nullptr, {{"kind", "heapTooLarge"}, {"subject", ""}}},
      {"malformed-heap-size.txt", nullptr, nullptr},
      {"initial-heap-above-maximum.txt", nullptr, {{"kind", "heapTooLarge"}, {"subject", ""}}},
  };
  std::size_t runs = 0;
  for (const auto& c : cases) {
    std::string script = "out [main/INFO]: Loading Minecraft fake-1\n";
    std::istringstream report(read_file(reports / c.report));
    for (std::string line; std::getline(report, line);) script += "err " + line + "\n";
    write_file(data_dir() / "installations" / id / "fake-game-script.txt", script + "exit 1\n");
    ASSERT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).status, 200);
    ++runs;
    ASSERT_TRUE(
        eventually([&] { return events.payloads("installation:played_time").size() == runs; },
                   "the end of the game"));
    // The next start is taken only once this launch has ended.
    ASSERT_TRUE(eventually([&] { return client.call("get_game_state").body == "{}"; }, "Idle"));
    const json output =
        json::parse(client.call("get_game_output", json{{"installation", id}}.dump()).body);
    EXPECT_EQ(output.at("exception"), c.exception) << c.report;
    EXPECT_EQ(output.at("cause"), c.cause) << c.report;
  }
  launcher.terminate();
}

// A line longer than the 64 KiB piece a line is cut into, with a character of two, three or four
// bytes across the limit: the piece ends before that character and the next begins with it, so
// the page, the kept output and the log show it once and whole, with no U+FFFD.
TEST_F(GameLaunchE2eTest, ALongLineIsCutBetweenCharacters) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));
  const std::string id = add_fake_installation(client, "Long lines");
  ASSERT_FALSE(id.empty());
  constexpr std::size_t kPiece = 64 * 1024;
  const struct {
    std::string character;
    std::size_t before;  // bytes of the character that fall before the limit
  } cases[] = {{"é", 1}, {"€", 1}, {"€", 2}, {"😀", 1}, {"😀", 2}, {"😀", 3}};
  std::string script;
  std::vector<std::string> pieces;  // what each line should come as, piece after piece
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    std::string head = "long " + std::to_string(i) + " ";
    head.resize(kPiece - c.before, 'x');
    const std::string tail = c.character + " end " + std::to_string(i);
    script += "utf8 " + head + tail + "\n";
    pieces.push_back(head);
    pieces.push_back(tail);
  }
  write_file(data_dir() / "installations" / id / "fake-game-script.txt", script + "exit 0\n");

  ASSERT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).status, 200);
  ASSERT_TRUE(eventually([&] { return !events.payloads("installation:played_time").empty(); },
                         "the end of the game"));
  const auto ours = [](const std::string& text) {
    return text.starts_with("long ") || text.find(" end ") != std::string::npos;
  };
  std::vector<std::string> shown;
  for (const auto& payload : events.payloads("game:log")) {
    if (ours(payload)) shown.push_back(payload);
  }
  // Each piece as its length and its ends, so that a failure shows where the cut fell.
  const auto sketch = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
      out.push_back(std::to_string(line.size()) + " bytes: " + line.substr(0, 8) + "…" +
                    line.substr(line.size() - std::min<std::size_t>(line.size(), 12)));
    }
    return out;
  };
  EXPECT_EQ(sketch(shown), sketch(pieces));
  EXPECT_TRUE(shown == pieces);
  std::vector<std::string> kept;
  const json output =
      json::parse(client.call("get_game_output", json{{"installation", id}}.dump()).body);
  for (const auto& line : output.at("lines")) {
    if (ours(line)) kept.push_back(line);
  }
  EXPECT_EQ(sketch(kept), sketch(pieces));
  EXPECT_TRUE(kept == pieces);
  // The log file holds one such piece at most (a record past its cap starts it afresh): the
  // newest piece is there as the page got it, and no U+FFFD anywhere.
  std::vector<std::string> prefixes;
  for (const auto& c : cases) prefixes.push_back("[game stdout] " + c.character + " end ");
  prefixes.push_back("[game stdout] long ");
  const auto found = launch_log_lines(prefixes);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back(), "[Fernwick::game::bootstrap::launch][INFO] [game stdout] " + pieces.back());
  EXPECT_EQ(read_file(LauncherProcess::log_file()).find("\xEF\xBF\xBD"), std::string::npos);
  launcher.terminate();
}

// In a container the launcher often runs with no locale at all (LANG unset): the game still
// starts from an installation folder whose name is not ASCII.
TEST_F(GameLaunchE2eTest, AGameStartsFromANonAsciiFolderWithoutALocale) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) ::unsetenv(name);
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  ASSERT_TRUE(ready_to_play(client));
  const auto added =
      client.call("add_installation",
                  json{{"installation", new_installation_json("Мир Алисы", kVersion)}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = json::parse(added.body).at("id");
  const fs::path game_dir = data_dir() / "installations" / id;
  write_file(game_dir / "fake-game-script.txt", "exit 0\n");

  ASSERT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).status, 200);
  EXPECT_TRUE(eventually([&] { return !record(game_dir).empty(); }, "the game's record"))
      << "folder " << game_dir;
  launcher.terminate();
}

TEST_F(GameLaunchE2eTest, EachVersionFileAndAccountKindGivesItsArgumentList) {
  serve_fake_game_version(fake_, FERNWICK_FAKE_GAME_JAR, true);
  ::setenv("FERNWICK_HOST_MAP",
           (fake_game_host_map(fake_.base()) + "https://authlib-injector.yushi.moe=" + fake_.base())
               .c_str(),
           1);
  const std::string microsoft = "01234567-89ab-cdef-0123-456789abcdef";
  const std::string ours = "11111111-2222-4333-8444-555555555555";
  write_file(
      data_dir() / "profiles.json",
      R"({"accounts":[{"type":"Microsoft","username":"Steve","unique_id":")" + microsoft +
          R"(","minecraft_token":{"access_token":"clear-game-token","expires_at":"2030-01-01T00:00:00Z"},)"
          R"("microsoft_token":{"access_token":"ms-access","refresh_token":"ms-refresh","expires_at":"2030-01-01T00:00:00Z"},)"
          R"("skins":[],"invalid_token":false,"played_time":0,"created_at":"2025-01-01T00:00:00Z","last_played":null},)"
          R"({"type":"Fernwick","username":"nick","unique_id":")" +
          ours +
          R"(","played_time":0,"created_at":"2025-01-01T00:00:00Z","last_played":null,"email":null,)"
          R"("session":{"access_token":"svc-access","access_token_expires_at":"2030-01-01T00:00:00Z",)"
          R"("refresh_token":"svc-refresh","refresh_token_expires_at":"2030-01-01T00:00:00Z"}}],)"
          R"("current_profile":")" +
          microsoft + R"("})");
  // The skin service refuses the session: our account starts offline while it is listed.
  auto& session = fake_.server().on("GET", "/api/v1/skins/public/skins/me/session");
  session.reply(FakeResponse::text(401, "expired"));
  // The agent's address answers with a jar that is not the pinned release.
  fake_.server()
      .on("GET", "/artifact/56/authlib-injector-1.2.8.jar")
      .reply(FakeResponse::text(200, std::string("PK\x03\x04", 4) + "not the agent"));

  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(versions_listed(client));
  // An offline name that reads like an option is the player's name, not a second --version.
  ASSERT_EQ(client.call("add_free_account", R"({"name":"--version"})").status, 200);
  const std::string dashed = json::parse(client.call("get_current_profile").body).at("unique_id");
  ASSERT_EQ(client.call("add_free_account", R"({"name":"Player"})").status, 200);
  const std::string offline = json::parse(client.call("get_current_profile").body).at("unique_id");
  const auto without_dashes = [](std::string uuid) {
    std::erase(uuid, '-');
    return uuid;
  };

  struct Case {
    std::string version;
    std::string account;
    std::string name;
    std::string token;
    std::string user_type;
    bool host_flags;
  };
  std::vector<Case> cases;
  for (const std::string version : {kFakeGameVersion, kModernFakeGameVersion}) {
    cases.push_back({version, offline, "Player", offline, "legacy", true});
    cases.push_back({version, microsoft, "Steve", "clear-game-token", "msa", false});
    cases.push_back({version, ours, "nick", "", "msa", true});
    cases.push_back({version, dashed, "--version", dashed, "legacy", true});
  }
  std::map<std::string, std::string> installations;
  for (const auto& c : cases) {
    if (!installations.contains(c.version)) {
      const auto added =
          client.call("add_installation",
                      json{{"installation", new_installation_json(c.version, c.version)}}.dump());
      ASSERT_EQ(added.status, 200) << added.body;
      installations[c.version] = json::parse(added.body).at("id");
    }
    const std::string id = installations[c.version];
    const fs::path game_dir = data_dir() / "installations" / id;
    const std::string label = c.version + " " + c.name;
    fs::remove(game_dir / "fake-game-record.txt");
    write_file(game_dir / "fake-game-script.txt", "exit 0\n");
    ASSERT_EQ(client.call("set_current_profile", json{{"profile", c.account}}.dump()).status, 200);
    const auto runs = events.payloads("installation:played_time").size();
    const auto idles = [&] { return std::ranges::count(events.states(id), "Idle"); };
    const auto idles_before = idles();
    EXPECT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
    ASSERT_TRUE(eventually([&] { return !record(game_dir).empty(); }, label.c_str()));
    // The launch has ended once its play time is counted and it went idle (its last word).
    ASSERT_TRUE(eventually(
        [&] { return events.payloads("installation:played_time").size() > runs; }, "its end"));
    ASSERT_TRUE(eventually([&] { return idles() > idles_before; }, "its last state"));
    const auto started = record(game_dir);
    std::vector<std::string> game_args;
    for (const auto& line : started) {
      if (line.starts_with("arg=")) game_args.push_back(line.substr(4));
    }
    EXPECT_EQ(game_args,
              (std::vector<std::string>{"--username", c.name, "--version", c.version, "--uuid",
                                        without_dashes(c.account), "--accessToken", c.token,
                                        "--userType", c.user_type}))
        << label;
    const bool host_flags =
        std::ranges::find(started, "jvm=-Dminecraft.api.session.host=https://0.0.0.0") !=
        started.end();
    EXPECT_EQ(host_flags, c.host_flags) << label;
  }
  EXPECT_TRUE(events.payloads("game:error").empty());

  // With a session but a downloaded agent that is not the pinned release, our account is refused.
  session.reply(FakeResponse::json(R"({"access_token":"gs","uuid":"u","name":"nick"})"));
  ASSERT_EQ(client.call("set_current_profile", json{{"profile", ours}}.dump()).status, 200);
  const std::string id = installations[kFakeGameVersion];
  EXPECT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  ASSERT_TRUE(eventually([&] { return events.has("game:error", "game.error.authlibUnavailable"); },
                         "the refused agent"));
  EXPECT_FALSE(fs::exists(data_dir() / "tools" / "authlib-injector.jar"));
  launcher.terminate();
}

TEST_F(GameLaunchE2eTest, AFastStartRunsABareVersionAndRefusesLoadersWithoutAVersion) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(ready_to_play(client));

  // The fake version has no Forge build: the start ends with the list's text, no game runs.
  json forge = new_installation_json("Fast Forge", kVersion);
  forge["id"] = "fast-forge";
  forge["modloader"] = {{"type", "Forge"}, {"version", "from-the-page"}};
  EXPECT_EQ(client.call("start_fast_minecraft", json{{"fastInstallation", forge}}.dump()).body,
            "null");
  ASSERT_TRUE(eventually(
      [&] {
        return events.has("game:error",
                          "Не удалось получить список версий Forge для fake-1: no Forge build is "
                          "listed for fake-1");
      },
      "the Forge refusal"));
  EXPECT_EQ(events.states_ending_in("fast-forge", "Idle"),
            (std::vector<std::string>{"Downloading", "Idle"}));
  // Fabric's meta service has no list for it and no Fabric version is installed.
  json fabric = new_installation_json("Fast Fabric", kVersion);
  fabric["id"] = "fast-fabric";
  fabric["modloader"] = {{"type", "Fabric"}, {"version", nullptr}};
  EXPECT_EQ(client.call("start_fast_minecraft", json{{"fastInstallation", fabric}}.dump()).body,
            "null");
  ASSERT_TRUE(eventually(
      [&] {
        for (const auto& text : events.payloads("game:error")) {
          if (text.get<std::string>().starts_with(
                  "Не удалось получить список версий Fabric для fake-1: Fabric versions"))
            return true;
        }
        return false;
      },
      "the Fabric refusal"));

  // A bare version runs in the default game directory, whatever folder the page names.
  const fs::path game_dir = data_dir().parent_path() / ".minecraft";
  write_file(game_dir / "fake-game-script.txt", "out Fast hello\nexit 0\n");
  json bare = new_installation_json("Fast", kVersion);
  bare["id"] = "fast-bare";
  bare["game_directory"] = "/elsewhere";
  EXPECT_EQ(client.call("start_fast_minecraft", json{{"fastInstallation", bare}}.dump()).body,
            "null");
  ASSERT_TRUE(eventually([&] { return events.has("game:log", "Fast hello"); }, "the game's line"));
  ASSERT_TRUE(eventually([&] { return client.call("get_game_state").body == "{}"; }, "the end"));
  EXPECT_EQ(events.states_ending_in("fast-bare", "Idle"),
            (std::vector<std::string>{"Downloading", "Processing", "Running", "Idle"}));
  const auto started = record(game_dir);
  EXPECT_NE(std::ranges::find(started, "cwd=" + game_dir.string()), started.end());
  EXPECT_TRUE(events.payloads("installation:played_time").empty());
  // A record that is no installation is the command's argument error.
  EXPECT_NE(client.call("start_fast_minecraft", R"({"fastInstallation":{"id":1}})").status, 200);
  // A relative launch folder would put the game's files wherever the launcher runs.
  json relative = new_installation_json("Fast", kVersion);
  relative["id"] = "fast-relative";
  relative["launch_directory"] = "fast-relative-launch";
  const auto refused =
      client.call("start_fast_minecraft", json{{"fastInstallation", relative}}.dump());
  EXPECT_EQ(refused.body, R"("launch_directory: the folder must be given as an absolute path")");
  EXPECT_FALSE(fs::exists(fs::current_path() / "fast-relative-launch"));
  launcher.terminate();
}

TEST_F(GameLaunchE2eTest, CloseAfterLaunchCountsThePlayTimeAndLeavesInOrder) {
  write_file(data_dir() / "common.json",
             R"({"after_launch_behavior":"close",)"
             R"("console_settings":{"show_console_after_game_launching":true}})");
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(versions_listed(client));
  const auto added =
      client.call("add_installation",
                  json{{"installation", new_installation_json("Mine & Yours", kVersion)}}.dump());
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = json::parse(added.body).at("id");
  ASSERT_EQ(client.call("add_free_account", R"({"name":"Player"})").status, 200);
  write_file(data_dir() / "installations" / id / "fake-game-script.txt",
             "out Closing soon\nsleep 300\nexit 0\n");
  EXPECT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).body, "null");

  const auto status = launcher.wait_for_exit();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status.signal, 0);
  EXPECT_TRUE(events.has("game:log", "Closing soon"));
  // The run's accounting happened before the launcher left, and was saved.
  const json installations = json::parse(read_file(data_dir() / "installations.json"));
  bool credited = false;
  for (const auto& installation : installations.at("installations")) {
    credited = credited || (installation.at("id") == id && installation.at("played_time") > 0);
  }
  EXPECT_TRUE(credited);
  // The window was hidden while the game ran and shown again; the orderly shutdown ran.
  const auto log = read_file(LauncherProcess::log_file());
  const auto hidden = log.find("Hiding the main window");
  const auto shown = log.find("Showing the main window");
  ASSERT_NE(hidden, std::string::npos);
  ASSERT_NE(shown, std::string::npos);
  EXPECT_LT(hidden, shown);
  EXPECT_NE(log.find("Window closed: Fernwick", shown), std::string::npos);
  // The console was asked for once the game ran, its address naming the installation safely.
  EXPECT_NE(log.find("Opening the console window \"Консоль Mine & Yours\": "
                     "console.html?name=Mine%20%26%20Yours&id="),
            std::string::npos);
}

// Closing the launcher (SIGTERM, as the window's close and Ctrl+C do) while a game runs tells the
// game to close and waits for it: its shutdown hook, which takes a second, saves before it ends,
// and the run's play time is counted before the launcher leaves.
TEST_F(GameLaunchE2eTest, ClosingTheLauncherLetsTheRunningGameSaveBeforeItEnds) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(started(client));
  LauncherEvents events(launcher);
  ASSERT_TRUE(versions_listed(client));
  const std::string id = add_fake_installation(client, "Saver");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(client.call("add_free_account", R"({"name":"Player"})").status, 200);
  const fs::path game_dir = data_dir() / "installations" / id;
  const fs::path saved = home_.path() / "world-saved.txt";
  write_file(game_dir / "fake-game-script.txt",
             "save-on-exit " + saved.string() + "\nout World loaded\nwait\n");
  EXPECT_EQ(client.call("start_minecraft", json{{"installation", id}}.dump()).body, "null");
  ASSERT_TRUE(eventually([&] { return events.has("game:log", "World loaded"); }, "the game"));
  const int pid = std::stoi(record(game_dir).front().substr(4));

  const auto status = launcher.terminate();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(::kill(pid, 0), -1) << "the game ended with the launcher";
  ASSERT_TRUE(fs::exists(saved)) << "the game was killed before its shutdown hook ran";
  EXPECT_EQ(read_file(saved), "saved");
  const json installations = json::parse(read_file(data_dir() / "installations.json"));
  for (const auto& installation : installations.at("installations")) {
    if (installation.at("id") == id) {
      EXPECT_GT(installation.at("played_time"), 0);
    }
  }
}

}  // namespace
}  // namespace fernwick::test
