// The built launcher, headless in a temporary home, driven through its page bridge.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/http_fetch.h"
#include "support/launcher_process.h"
#include "support/terminal.h"
#include "util/text/percent.h"

namespace fernwick::test {
namespace {

// Runs the built launcher as a separate process inside a temporary home and checks it from
// outside: by its replies over the HTTP bridge, the files it keeps below `.fernwick`, its output
// and its exit status. Whatever a launch must find, such as a settings file, a picture or a fake
// opener, is written before the process is started. The bridge answers calls while start-up is
// still going on, so tests that need a finished start-up first poll `has_launcher_start` until it
// says true. Later launches in the same home are expected to hand their link to the running
// launcher and end with code 0.
class LauncherTest : public ::testing::Test {
 protected:
  // Being a fixture member, the home exists before a test body starts and is removed only after
  // the body's locals, the launcher process among them, are destroyed.
  test::TempHome home_;
};

TEST_F(LauncherTest, RuntimeFileIsPrivateAndNamesThisProcess) {
  LauncherProcess launcher;
  const auto& file = launcher.runtime_file();
  // The whole string must match, so a trailing slash or a path fails; other tests append
  // "/auth?token=" straight to this address.
  EXPECT_TRUE(std::regex_match(file.at("url").get<std::string>(),
                               std::regex(R"(http://127\.0\.0\.1:\d+)")));
  EXPECT_TRUE(std::regex_match(file.at("secret").get<std::string>(), std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(file.at("pid").get<int>(), launcher.pid());
  // Compared for equality rather than tested for single bits, so an extra group or other
  // permission fails as surely as a missing owner one.
  const auto perms = std::filesystem::status(LauncherProcess::bridge_file()).permissions();
  EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto folder = std::filesystem::status(LauncherProcess::bridge_file().parent_path());
  EXPECT_EQ(folder.permissions(), std::filesystem::perms::owner_all);
}

TEST_F(LauncherTest, CallsWithoutTheSecretAreRefusedAndRunNothing) {
  LauncherProcess launcher;
  // The link is left pending before the refused requests are sent. Had one of them run the command
  // in spite of its 401, the link would be gone and the first proper call below would get null.
  ASSERT_EQ(LauncherProcess::run_second({"fernwick://join/ABCDEF1234"}).code, 0);
  const auto client = launcher.client();
  // One thing is wrong in each request: no authorization, a secret of the right length but the
  // wrong value, a foreign origin, and a host name in place of the address.
  const BridgeRequest refused[] = {
      {.target = "/ipc/take_pending_deep_link", .no_authorization = true},
      {.target = "/ipc/take_pending_deep_link", .authorization = "Bearer " + std::string(64, 'a')},
      {.target = "/ipc/take_pending_deep_link", .origin = "http://evil.example"},
      {.target = "/ipc/take_pending_deep_link", .host = "localhost"},
  };
  for (const auto& request : refused) EXPECT_EQ(client.send(request).status, 401u);
  // The code comes back in lower case, and reading it takes it: the second call finds nothing.
  EXPECT_EQ(client.call("take_pending_deep_link").body, R"("abcdef1234")");
  EXPECT_EQ(client.call("take_pending_deep_link").body, "null");
}

TEST_F(LauncherTest, TheCommandFrameAnswersItsTexts) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  struct Case {
    BridgeRequest request;
    unsigned status;
    std::string body;
  };
  // The bodies are compared as raw JSON text, so the exact wording counts. Key names are
  // case-sensitive ("ID" does not serve as `id`), while an extra key and an unregistered id are
  // accepted. Command names are case-sensitive too and are percent-decoded first:
  // "%20get_build_info" becomes a name with a leading space, which gives the two spaces in its
  // message, and an empty name gives two spaces as well. `open_devtools` takes no argument from
  // its body, so a lone 0xff byte does not disturb it.
  const Case cases[] = {
      {{.target = "/ipc/cancel_download", .body = "{}"},
       422,
       R"("invalid args `id` for command `cancel_download`: command cancel_download missing required key id")"},
      {{.target = "/ipc/cancel_import", .body = R"({"ID":"x"})"},
       422,
       R"("invalid args `id` for command `cancel_import`: command cancel_import missing required key id")"},
      {{.target = "/ipc/cancel_download",
        .body = "\x01\x02",
        .content_type = "application/octet-stream"},
       422,
       R"("invalid args `id` for command `cancel_download`: command cancel_download expected a value for key id but the IPC call used a bytes payload")"},
      {{.target = "/ipc/cancel_download", .body = R"({"id":5})"},
       422,
       R"("invalid args `id` for command `cancel_download`: invalid type: integer `5`, expected a string")"},
      {{.target = "/ipc/cancel_download", .body = R"({"id":"nothing-registered","x":1})"},
       200,
       "null"},
      {{.target = "/ipc/make_coffee", .body = "{}"}, 404, R"("Command make_coffee not found")"},
      {{.target = "/ipc/Get_build_info", .body = "{}"},
       404,
       R"("Command Get_build_info not found")"},
      {{.target = "/ipc/%20get_build_info", .body = "{}"},
       404,
       R"("Command  get_build_info not found")"},
      {{.target = "/ipc/", .body = "{}"}, 404, R"("Command  not found")"},
      {{.target = "/ipc/open_devtools", .body = "\xff", .content_type = "application/octet-stream"},
       200,
       "null"},
      {{.target = "/ipc/updater_install_support", .body = "{}"}, 200, R"("notAnAppImage")"},
  };
  // EXPECT rather than ASSERT, so one wrong answer does not hide the cases after it.
  for (const auto& c : cases) {
    const auto reply = client.send(c.request);
    EXPECT_EQ(reply.status, c.status) << c.request.target;
    EXPECT_EQ(reply.body, c.body) << c.request.target;
  }
}

TEST_F(LauncherTest, BuildInfoAnswersItsKeysInOrderAndStartUpIsAnnounced) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  const auto info = client.call("get_build_info").body;
  std::smatch match;
  // Matching the raw text instead of parsed JSON is what pins the order of the keys. Group 1 is
  // the dirty flag and group 2 the build time, used below. The raw string needs its own delimiter
  // because the pattern contains a parenthesis followed by a quote, which would end a plain one.
  ASSERT_TRUE(std::regex_match(
      info, match,
      std::regex(
          R"re(\{"commit":"[0-9a-f]{8}","dirty":(true|false),"buildTime":"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"\})re")))
      << info;
  // The groups point into `info`, so that string has to stay alive and unchanged while `match` is
  // used.
  EXPECT_EQ(client.call("get_build_time").body, "\"" + match[2].str() + "\"");
  EXPECT_EQ(client.call("get_build_info").body, info);

  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  const auto timeline = nlohmann::json::parse(client.call("startup_timeline").body);
  std::vector<std::string> names;
  for (const auto& entry : timeline) names.push_back(entry.at("name"));
  // Background work (the analytics' start event) may finish after the announcement; the
  // stages the announcement waits for come before it.
  const auto announced = std::ranges::find(names, "launcher_start_emitted");
  // Must hold before the loop, which uses this position as the end of its search.
  ASSERT_NE(announced, names.end());
  for (const auto* stage : {"sentry_init", "builder_start", "setup_hook_done", "window_ready"}) {
    // The search stops at the announcement, so a stage recorded after it counts as missing just
    // like one never recorded.
    EXPECT_NE(std::ranges::find(names.begin(), announced, stage), announced) << stage;
  }
}

// A game folder setting that cannot be used (a NUL byte, written by hand) fails the steps that
// need the folder; start-up goes on past them and the page is still told the launcher is ready.
TEST_F(LauncherTest, AStartUpStepThatFailsIsLoggedAndStartUpGoesOn) {
  // The explicit length of 5 keeps the characters after the NUL; without it the string would end
  // at "/x". `dump` writes the NUL as an escape, so the file itself is valid JSON.
  write_file(
      home_.path() / ".fernwick" / "common.json",
      nlohmann::json{{"minecraft_settings", {{"default_game_path", std::string("/x\0/y", 5)}}}}
          .dump());
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  const auto timeline = client.call("startup_timeline").body;
  // These stages must still be recorded although the folder cannot be used; only their presence in
  // the timeline text is checked, not their order.
  for (const auto* stage : {"versions_repo_published", "installations_loaded", "icons_loaded"})
    EXPECT_NE(timeline.find(stage), std::string::npos) << stage;
  EXPECT_EQ(launcher.terminate().code, 0);
}

TEST_F(LauncherTest, AccountsStartWithAnOfflineAccountAndTheSignInListener) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  const auto accounts = nlohmann::json::parse(client.call("get_all_accounts").body);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].at("type"), "Free");
  EXPECT_TRUE(accounts[0].at("username").get<std::string>().starts_with("Fernling_"));
  const auto profiles = home_.path() / ".fernwick" / "profiles.json";
  // The mask leaves just the nine read, write and execute bits, so the result must be exactly
  // owner read and write.
  EXPECT_EQ(std::filesystem::status(profiles).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Declared outside the lambda so that the answer of the last poll remains for the check below
  // and for the failure message.
  std::string url;
  ASSERT_TRUE(eventually(
      [&] {
        url = client.call("get_microsoft_oauth_url").body;
        return url.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A") != std::string::npos;
      },
      "the sign-in listener"))
      << url;
  // The reply is a JSON string, so its text begins with a quote.
  EXPECT_TRUE(url.starts_with(
      R"("https://login.live.com/oauth20_authorize.srf?response_type=code&client_id=)"))
      << url;
}

TEST_F(LauncherTest, PagePathsResolveToTheEmbeddedFiles) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  const auto index = client.get("/");
  EXPECT_EQ(index.status, 200u);
  EXPECT_EQ(index.content_type, "text/html");
  EXPECT_NE(index.body.find("<title>Fernwick</title>"), std::string::npos);

  // The query belongs to the page's own script and must not take part in finding the file.
  const auto console = client.get("/console.html?name=a&id=b");
  EXPECT_EQ(console.content_type, "text/html");
  EXPECT_NE(console.body.find("<title>Fernwick - Console</title>"), std::string::npos);

  // The entry module's name carries a content hash: take it from the page.
  const std::string marker = "src=\"./assets/";
  const auto start = index.body.find(marker);
  ASSERT_NE(start, std::string::npos) << index.body;
  const auto name_start = start + marker.size();
  // The marker includes the opening quote, so the next quote closes the attribute:
  // `src="./assets/main-12ab.js"` gives "main-12ab.js".
  const std::string name =
      index.body.substr(name_start, index.body.find('"', name_start) - name_start);
  // Also needed by the encoded request below, which cuts off the last three characters as the
  // extension.
  ASSERT_TRUE(name.ends_with(".js")) << name;
  const auto script = client.get("/assets/" + name);
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_FALSE(script.body.empty());
  // "%61" is "a" and "%2E" is ".", so the decoded path is the one fetched above and must give the
  // same bytes and type.
  const auto encoded = client.get("/%61ssets/" + name.substr(0, name.size() - 3) + "%2Ejs");
  EXPECT_EQ(encoded.content_type, "text/javascript");
  EXPECT_EQ(encoded.body, script.body);

  // A path without a file gets the main page with status 200, not a 404. That covers a bare folder
  // and a name that differs from a real page only in case.
  for (const auto* missing : {"/favicon.ico", "/assets/", "/Console.html", "/no/such/page"}) {
    const auto fallback = client.get(missing);
    EXPECT_EQ(fallback.status, 200u) << missing;
    EXPECT_EQ(fallback.content_type, "text/html") << missing;
    EXPECT_EQ(fallback.body, index.body) << missing;
  }
}

TEST_F(LauncherTest, SecondLaunchHandsItsLinkOverAndSigtermEndsInOrder) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  EXPECT_EQ(client.call("take_pending_deep_link").body, "null");
  // "short" is no usable join code: the second launch still ends well, but nothing becomes
  // pending.
  EXPECT_EQ(LauncherProcess::run_second({"--flag", "fernwick://join/short"}).code, 0);
  EXPECT_EQ(client.call("take_pending_deep_link").body, "null");
  // Two links are handed over before the page asks. The later one replaces the earlier, so a
  // single read gives "abcdef1234" and the next one null.
  EXPECT_EQ(LauncherProcess::run_second({"fernwick://join/AAAAAAAAAA"}).code, 0);
  EXPECT_EQ(LauncherProcess::run_second({"fernwick://join/ABCDEF1234"}).code, 0);
  EXPECT_EQ(client.call("take_pending_deep_link").body, R"("abcdef1234")");
  EXPECT_EQ(client.call("take_pending_deep_link").body, "null");

  const auto status = launcher.terminate();
  // Signal 0 together with code 0 means the launcher handled SIGTERM and returned by itself; a
  // process killed by the signal would report its number here.
  EXPECT_EQ(status.signal, 0);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(std::filesystem::exists(LauncherProcess::bridge_file()));
  EXPECT_TRUE(std::filesystem::exists(home_.path() / ".fernwick" / "common.json"));
}

// /asset answers pictures lying directly in the folders whose files the page shows, and nothing
// else the launcher keeps, however the path is spelled.
TEST_F(LauncherTest, AssetsComeOnlyFromTheFoldersThePageShows) {
  const auto data = home_.path() / ".fernwick";
  const auto game = home_.path() / ".minecraft";
  // The files expected to give 404 are created as well, so a refusal comes from where a file lies
  // and not from its absence.
  const std::vector<std::pair<std::filesystem::path, unsigned>> cases = {
      {data / "icons" / "grass.png", 200},
      {data / "media" / "background.jpg", 200},
      {game / "launcher_skins" / "steve.png", 200},
      {data / "picture.png", 404},
      {data / "icons" / "nested" / "deep.png", 404},
      {game / "screenshots" / "shot.png", 404},
      {home_.path() / "Pictures" / "private.png", 404},
  };
  // Written before the launcher starts, so the folders are already there when it comes up.
  for (const auto& [file, status] : cases) write_file(file, "picture bytes");
  // A link inside an allowed folder answers for the file it leads to.
  std::filesystem::create_symlink(home_.path() / "Pictures" / "private.png",
                                  data / "icons" / "link.png");
  LauncherProcess launcher;
  const auto client = launcher.client();
  auto asset = [&](const std::filesystem::path& file) {
    // The path travels as a query value, so characters such as "/" or "&" in it have to be
    // encoded.
    return client.get("/asset?path=" + util::text::url_encode(file.string()));
  };
  for (const auto& [file, status] : cases) EXPECT_EQ(asset(file).status, status) << file;
  EXPECT_EQ(asset(data / "icons" / "link.png").status, 404u);
  // The spelling passes through `icons`, but the path leads to `picture.png` one level up, which
  // exists and must stay out of reach.
  EXPECT_EQ(asset(data / "icons" / ".." / "picture.png").status, 404u);
  EXPECT_EQ(asset(data / "media" / "background.jpg").body, "picture bytes");
}

// A browser launch whose system opener is a script that notes what it was asked to open.
TEST_F(LauncherTest, TheBrowserGetsAPrivatePageAndAConnectedPageGetsNoSecondTab) {
  const std::filesystem::path bin = home_.path() / "bin";
  const std::filesystem::path opened = home_.path() / "opened.txt";
  std::filesystem::create_directories(bin);
  // Appending gives one line for each opening, so the number of lines is the number of tabs asked
  // for.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << opened.string() << "\"\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // Gives an empty list while the file does not exist yet, since reading from a stream that failed
  // to open yields no lines.
  auto opened_lines = [&] {
    std::ifstream in(opened);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  // A display set but never served (a socket path that does not exist): the launcher cannot
  // open a window of its own and shows the page in the browser. A display number could be a
  // window test's virtual display running at the same time.
  LauncherProcess launcher({}, {{"DISPLAY", (home_.path() / "no-display-socket").string() + ":0"},
                                {"PATH", bin.string() + ":" + std::getenv("PATH")}});
  ASSERT_TRUE(eventually([&] { return opened_lines().size() == 1; }, "the first tab"));
  // Only the path of a file that only the user can read is on the opener's command line.
  const std::string entry = opened_lines()[0];
  // The opener's argument is visible in the process list, so it may name the private page but must
  // not carry the secret.
  EXPECT_EQ(entry,
            "file://" + (home_.path() / ".fernwick" / "runtime" / "open-page.html").string());
  EXPECT_EQ(entry.find(launcher.client().secret()), std::string::npos);

  // Stands for a page that is open in the browser; it stays connected until the test ends.
  const test::EventSocket page(launcher.client().port(), launcher.client().secret());
  // With a page connected, a plain second launch must open nothing, while the one with a link
  // opens a tab. Running the plain one first means a tab it wrongly opened would show up in the
  // count below.
  EXPECT_EQ(LauncherProcess::run_second({}).code, 0);
  EXPECT_EQ(LauncherProcess::run_second({"fernwick://join/ABCDEF1234"}).code, 0);
  // Waits for at least two, so a surplus tab does not use up the whole wait; the exact count is
  // checked right after.
  ASSERT_TRUE(eventually([&] { return opened_lines().size() >= 2; }, "the tab of the link"));
  EXPECT_EQ(opened_lines().size(), 2u);
}

// The shared objects a process has mapped, by file name.
std::vector<std::string> mapped_files(int pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> files;
  for (std::string line; std::getline(maps, line);) {
    // A mapping's path starts at the first slash of its line; anonymous mappings and entries such
    // as the stack have none and are skipped. A library mapped in several segments is listed
    // several times, which does no harm to the search.
    const auto slash = line.find('/');
    if (slash != std::string::npos) files.push_back(std::filesystem::path(line.substr(slash)).filename());
  }
  return files;
}

TEST_F(LauncherTest, AHeadlessLauncherLoadsNoneOfTheWindowsLibraries) {
  LauncherProcess launcher;
  // Waiting for the end of start-up brings libraries loaded late in it into the check as well.
  ASSERT_TRUE(eventually([&] { return launcher.client().call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  const std::vector<std::string> files = mapped_files(launcher.pid());
  // With an empty list, as when the process has already gone, the loop below would pass without
  // checking anything.
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    for (const char* window_part : {"fernwick-window", "libgtk-3", "libgdk-3", "libwebkit2gtk",
                                    "libjavascriptcoregtk", "libgdk_pixbuf", "libsoup"}) {
      // A part of the name is enough, so versioned files such as "libgtk-3.so.0" are found too.
      EXPECT_EQ(file.find(window_part), std::string::npos) << file;
    }
  }
}

// Whether the process catches SIGTERM yet (its own code has begun to run).
bool catches_sigterm(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigCgt:")) {
      // The field is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15, so bit 14
      // is tested: a mask of 4000 gives true. `stoull` skips the tab after the colon.
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    }
  }
  // Reached as well when the process is gone and its status file cannot be opened.
  return false;
}

TEST_F(LauncherTest, SigtermAtTheVeryStartEndsTheLaunchInOrder) {
  // Repeated because the signal meets a slightly different moment of the start on each run.
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    boost::asio::io_context io;
    auto launch = platform::Process::spawn(io.get_executor(), LauncherProcess::command({}));
    // At once when its own code runs, long before its bridge or even main exist: watched
    // without pauses, which would let the moment pass.
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!catches_sigterm(launch.pid()) && std::chrono::steady_clock::now() < deadline) {
    }
    // The loop also ends at the deadline, so the condition is asked once more. Without a handler
    // the signal would simply kill the process and the test would prove nothing.
    ASSERT_TRUE(catches_sigterm(launch.pid())) << "no handler";
    ::kill(launch.pid(), SIGTERM);
    const auto status = wait_bounded(io, launch);
    EXPECT_EQ(status.signal, 0);
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(std::filesystem::exists(LauncherProcess::bridge_file()));
  }
}

TEST_F(LauncherTest, ADataFolderThatCannotBeMadeEndsTheLaunchWithAnErrorCodeNotACrash) {
  // A plain file under the folder's name makes creating the folder fail, whatever rights the user
  // has.
  test::write_file(home_.path() / ".fernwick", "a file where the data folder belongs");
  boost::asio::io_context io;
  platform::Command command = LauncherProcess::command({});
  auto launch = platform::Process::spawn(io.get_executor(), command);
  const auto status = wait_bounded(io, launch);
  // A crash would show as a signal; an orderly failure shows as a nonzero code and no signal.
  EXPECT_EQ(status.signal, 0);
  EXPECT_NE(status.code, 0);
}

TEST_F(LauncherTest, LaunchesStartedTogetherElectOneLauncherAndNoneFails) {
  boost::asio::io_context io;
  std::vector<platform::Process> launches;
  // Started without waiting in between, so that they compete for the same home.
  for (int i = 0; i < 4; ++i) {
    launches.push_back(platform::Process::spawn(io.get_executor(), LauncherProcess::command({})));
  }
  std::vector<platform::ExitStatus> ended;
  for (auto& launch : launches) {
    // The completions run inside `io.run_for` on this thread, so `ended` needs no lock. The vector
    // of launches must not grow from here on, as the pending waits belong to its elements.
    boost::asio::co_spawn(io, launch.wait(), [&](std::exception_ptr, platform::ExitStatus status) {
      ended.push_back(status);
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (ended.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    // Short slices let the loop look at the count and the deadline; a plain `run` would not return
    // while the elected launcher is still alive.
    io.run_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(ended.size(), 3u) << "the later launches did not hand over";
  for (const auto& status : ended) {
    EXPECT_EQ(status.signal, 0);
    EXPECT_EQ(status.code, 0);
  }
  // The one left is the launcher, and it answers.
  ASSERT_TRUE(eventually([] { return std::filesystem::exists(LauncherProcess::bridge_file()); },
                         "the launcher's bridge file"));
  for (auto& launch : launches) ::kill(launch.pid(), SIGTERM);
  while (ended.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    io.run_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(ended.size(), 4u);
  // The statuses are stored in the order the processes end, so the last is that of the elected
  // launcher.
  EXPECT_EQ(ended.back().signal, 0);
  EXPECT_EQ(ended.back().code, 0);
}

TEST_F(LauncherTest, AStandardOutputNobodyReadsNeverHoldsTheLauncher) {
  // Every clear_cache on this folder setting logs a failure: far more than a pipe holds.
  test::write_file(home_.path() / ".fernwick" / "common.json",
                   R"({"minecraft_settings":{"default_game_path":"/x\u0000/y"}})");
  LauncherProcess launcher({}, {}, platform::Output::kPipe);
  const auto client = launcher.client();
  // The calls run on another thread so that this one can limit the wait; a launcher blocked on its
  // output would otherwise block the test too.
  auto calls = std::async(std::launch::async, [&] {
    // A Linux pipe holds 64 KiB by default, so 1500 records fill it once they average about 44
    // bytes.
    for (int i = 0; i < 1500; ++i) {
      if (client
              .call(
                  "clear_cache",
                  R"({"options":{"versions":true,"assets":false,"libraries":false,"logs":false}})")
              .status != 200) {
        return false;
      }
    }
    return true;
  });
  const bool answered = calls.wait_for(kWaitLimit) == std::future_status::ready;
  // The future of `std::async` waits for its task when destroyed. Leaving through the ASSERT below
  // with a call still blocked would hang the test, so the process is killed first.
  if (!answered) ::kill(launcher.pid(), SIGKILL);  // ends the blocked call
  ASSERT_TRUE(answered) << "the launcher stopped answering once its output was full";
  EXPECT_TRUE(calls.get());
  // Stopping must work too while the output is still unread.
  const auto status = launcher.terminate();
  EXPECT_EQ(status.signal, 0);
  EXPECT_EQ(status.code, 0);
}

TEST_F(LauncherTest, TheBridgeAddressIsTheFirstLineOfTheStandardOutput) {
  // Start-up logs records long before the bridge listens; they follow the address line.
  LauncherProcess launcher({}, {}, platform::Output::kPipe);
  // Lines are taken from the pipe one after another, so these first two reads fix the order of the
  // output.
  const auto first = nlohmann::json::parse(launcher.read_stdout_line());
  EXPECT_EQ(first, launcher.runtime_file());
  // The line for a person: an address whose token opens one page session, never the secret.
  const std::string open_line = launcher.read_stdout_line();
  const std::string url = first.at("url");
  const std::string prefix = "Open the launcher: " + url + "/auth?token=";
  ASSERT_TRUE(open_line.starts_with(prefix)) << open_line;
  const std::string token = open_line.substr(prefix.size());
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(token, first.at("secret").get<std::string>());
  const auto opened = test::http_fetch(url + "/auth?token=" + token);
  EXPECT_EQ(opened.status, 303u);
  EXPECT_TRUE(opened.header("Set-Cookie").has_value());
  // The token is spent by its first use: the same address now gets 401 instead of the redirect.
  EXPECT_EQ(test::http_fetch(url + "/auth?token=" + token).status, 401u);
  std::string line;
  // Other records may come first, so up to 100 lines are read; `line` is left holding the match,
  // or the last line read if there was none.
  for (int read = 0; read < 100 && line.find("Start load launcher!") == std::string::npos; ++read) {
    line = launcher.read_stdout_line();
  }
  EXPECT_TRUE(line.ends_with("[Fernwick][INFO] Start load launcher!")) << line;
  EXPECT_EQ(launcher.terminate().code, 0);
}

// Started from a terminal, the launcher shows the person there its warnings and errors only, and
// its address line again once they have gone quiet (here: Discord's five attempts at a client
// that is not running, two seconds apart); the log file keeps every record.
TEST_F(LauncherTest, ATerminalShowsWarningsAndTheAddressLineAgainOnceTheyGoQuiet) {
  FakeTerminal terminal;
  // Optional so that the launcher can be started inside the inner scope, where standard output is
  // the terminal, and still live on after it.
  std::optional<LauncherProcess> launcher;
  {
    const FakeTerminal::StdoutOnTerminal on_terminal(terminal);
    launcher.emplace(std::vector<std::string>{}, LauncherProcess::Environment{},
                     platform::Output::kInherit);
  }
  const std::string gave_up = "[Fernwick::discord][WARN] discord: failed to connect after 5 attempts";
  const std::string open_prefix = "Open the launcher: " +
                                  launcher->runtime_file().at("url").get<std::string>() +
                                  "/auth?token=";
  const auto lines = terminal.lines_once([&](const std::vector<std::string>& shown) {
    const auto up = std::find_if(shown.begin(), shown.end(), [&](const std::string& line) {
      return line.ends_with(gave_up);
    });
    // The search for the address starts at the last warning, so the line printed at start-up does
    // not count as the repeat.
    return up != shown.end() && std::any_of(up, shown.end(), [&](const std::string& line) {
             return line.starts_with(open_prefix);
           });
  });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(lines[0]), launcher->runtime_file());
  const std::string open_line = lines[1];
  ASSERT_TRUE(open_line.starts_with(open_prefix)) << open_line;
  // Looked up again in the returned lines, so that a failure tells which of the two parts is
  // missing.
  const auto up = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.ends_with(gave_up); });
  ASSERT_NE(up, lines.end()) << "Discord's last attempt is not on the terminal";
  // The whole line is compared, token included: the repeat shows the same address as before.
  EXPECT_NE(std::find(up, lines.end(), open_line), lines.end())
      << "the address line is not shown again after the warnings";
  // The first two lines were checked above. From there on only repeats of the address line,
  // warnings and errors may appear.
  for (auto line = lines.begin() + 2; line != lines.end(); ++line) {
    if (*line == open_line) continue;
    EXPECT_TRUE(line->find("][WARN] ") != std::string::npos ||
                line->find("][ERROR] ") != std::string::npos)
        << "on the terminal: " << *line;
  }
  const std::string log = test::read_file(LauncherProcess::log_file());
  // The two INFO records are the ones the terminal must not show, which proves that the file is
  // not filtered in the same way.
  for (const char* kept :
       {"[Fernwick][INFO] Start load launcher!", "[Fernwick::discord][INFO] discord: retrying connection (4/5)",
        "[Fernwick::discord][WARN] discord: failed to connect after 5 attempts"}) {
    EXPECT_NE(log.find(kept), std::string::npos) << "the log file lacks " << kept;
  }
  // The address carries a token that opens a session, so it must not be kept in the log.
  EXPECT_EQ(log.find("Open the launcher"), std::string::npos);
  EXPECT_EQ(launcher->terminate().code, 0);
}

TEST_F(LauncherTest, ADeletedDataFolderDoesNotLetALaterLaunchBecomeASecondLauncher) {
  LauncherProcess launcher;
  // The start-up writes into the data folder until launcher:start; remove it after that.
  const auto client = launcher.client();
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  // Removal is retried with its errors ignored, since the launcher may still write into the folder
  // while it is being emptied.
  ASSERT_TRUE(eventually(
      [&] {
        std::error_code ignored;
        std::filesystem::remove_all(home_.path() / ".fernwick", ignored);
        return !std::filesystem::exists(home_.path() / ".fernwick");
      },
      "the data folder removed"));
  // A second launcher would run on instead of handing over and ending.
  EXPECT_EQ(LauncherProcess::run_second({"fernwick://join/ABCDEF1234"}).code, 0);
  // The link reaching the first launcher shows that the later launch found it without the deleted
  // folder.
  EXPECT_EQ(launcher.client().call("take_pending_deep_link").body, R"("abcdef1234")");
}

// The lines of the log file without their date and time.
std::vector<std::string> log_lines() {
  std::ifstream in(LauncherProcess::log_file());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Only the length counts: 12 characters for the date and 10 for the time, so 22 are cut. A
    // line with nothing after its stamp is dropped.
    const std::string_view stamp = "[YYYY-MM-DD][HH:MM:SS]";
    if (line.size() > stamp.size()) lines.push_back(line.substr(stamp.size()));
  }
  return lines;
}

TEST_F(LauncherTest, StartUpAndShutdownAreLoggedInOrder) {
  LauncherProcess launcher;
  const auto client = launcher.client();
  ASSERT_TRUE(eventually([&] { return client.call("has_launcher_start").body == "true"; },
                         "launcher:start"));
  // The loader logs its timeline right after it raised the flag; let it finish that first.
  ASSERT_TRUE(eventually(
      [&] {
        const auto lines = log_lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.find("startup: launcher_start_emitted") != std::string::npos;
        });
      },
      "the start-up timeline in the log"));
  // The process has ended before the log is read again, so the shutdown record is in the file by
  // then.
  ASSERT_EQ(launcher.terminate().code, 0);

  // Beginnings of lines only: the timeline records go on after the name of their stage.
  const std::vector<std::string> expected = {
      "[Fernwick][INFO] Start load launcher!",
      "[Fernwick][INFO] Launcher load done!",
      "[Fernwick::startup_timing][INFO] startup: sentry_init ",
      "[Fernwick::startup_timing][INFO] startup: launcher_start_emitted ",
      "[Fernwick][INFO] Window closed: Fernwick",
  };
  const auto lines = log_lines();
  auto at = lines.begin();
  for (const auto& start : expected) {
    // Each search starts where the one before ended, so other records may lie in between but a
    // wrong order fails. The beginnings all differ, so one line cannot serve for two of them.
    at = std::find_if(at, lines.end(),
                      [&](const std::string& line) { return line.starts_with(start); });
    ASSERT_NE(at, lines.end()) << "missing or out of order: " << start;
  }
}

TEST_F(LauncherTest, AStartUpLinkIsKeptForThePage) {
  // Here the link is an argument of the first launch itself, with its code in the query instead of
  // the path; it is lower-cased in the same way and waits until the page asks.
  LauncherProcess launcher({"fernwick://join?session=Lobby12345"});
  EXPECT_EQ(launcher.client().call("take_pending_deep_link").body, R"("lobby12345")");
}

}  // namespace
}  // namespace fernwick::test
