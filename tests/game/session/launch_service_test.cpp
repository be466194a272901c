/*
 * Drives launches from `start` to Idle with a small fake game under the system's `java`, and
 * checks what the game, the page, the log and the neighbours each receive. `FakeLauncher` holds
 * the installation, account and settings; a test adjusts them, and `dependencies()` passes them to
 * the recording fakes from which the service is built. `start` returns while the launch goes on,
 * so a test waits for an event or for `wait_done` before it judges the results. The launcher is
 * declared before the service because the service works with its members.
 */
#include "game/session/launch_service.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "game/launch/prepare_command.h"
#include "support/event_recorder.h"
#include "support/fakes/launch_fakes.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace fernwick::game::session {
namespace {

using namespace std::chrono_literals;
using launch::steps::LaunchAccount;
using launch::steps::LaunchContext;
using launch::steps::LaunchInstallation;
using launch::steps::PreparedLaunch;

/// A launcher around the fake game: one installation folder, an account, recorded events and
/// credits. The command line is built by the real builder from a small legacy version file whose
/// main class is the fake game.
class FakeLauncher {
 public:
  FakeLauncher() {
    installation_.id = "inst-1";
    // The name contains a shell command: if it were pasted into a command line rather than passed
    // as data, the shell would run `touch` and leave a file named `injected`.
    installation_.name = "Мой мир; touch " + (folder_ / "injected").string();
    installation_.version = "1.12.2";
    installation_.game_dir = folder_ / "game";
    installation_.launch_dir = folder_.path();
    std::filesystem::create_directories(installation_.game_dir);
    // Used twice: play time is credited to this id, and the game gets it as its UUID, there
    // without the dashes.
    account_.unique_id = "0b7c2a4e-1111-2222-3333-444455556666";
    account_.username = "Steve";
    account_.identity = {launch::AccountKind::kMicrosoft, "Steve", "ms-secret-token",
                         account_.unique_id};
    install_version("fake-1", false);
  }

  /// The service's neighbours: the recording fakes, answering with the launcher's installation,
  /// account and settings as the test left them; events go to `events` (the recorder unless
  /// given).
  SessionDependencies dependencies(EventSink* events = nullptr) {
    // The fakes take the values as they stand at this call, so a test has to finish its changes
    // first. An installation, account or settings put straight into a fake would be overwritten
    // here; other fields, such as `files` or `auth`, are left as the test set them.
    install_hooks_.installation = installation_;
    accounts_.account = account_;
    if (!has_account_)
      accounts_.account = std::unexpected(std::string("No account is currently selected"));
    host_.launch_settings = settings_;
    // The neighbours are members of this object and the plan's closure captures `this`, so the
    // launcher has to outlive the service.
    return {.hooks = {.events = events != nullptr ? *events : events_,
                      .host = host_,
                      .accounts = accounts_,
                      .installs = install_hooks_},
            .plan = [this] { return plan(); }};
  }

  /// The play time credited: the installations', then the accounts'.
  std::vector<std::string> credits() const {
    // A run that was played gives two entries, such as `inst-1:1` and the account's id. The fakes
    // record separately, so the order here does not tell which credit came first.
    auto all = install_hooks_.credited.get();
    for (auto& id : accounts_.credited.get()) all.push_back(std::move(id));
    return all;
  }

  /// The real plan with its downloads counted instead of made and the command built with the
  /// system's `java` and a fixed natives folder.
  std::vector<launch::steps::PlannedStep> plan() {
    using Outcome = std::expected<void, launch::GameError>;
    // Steps are recognised by name and keep the real plan's order. A renamed step would slip past
    // its branch: one that still starts with `install` would be dropped, and another would run for
    // real.
    std::vector<launch::steps::PlannedStep> faked;
    for (auto& step : launch::steps::launch_plan()) {
      const std::string_view name = step.name;
      if (name == "install the game files") {
        faked.push_back(
            {name, [this](LaunchContext& context) -> asio::awaitable<Outcome> {
               // A coroutine lambda reads `this` from its closure, not from its own frame, so the
               // planned step must stay alive until the coroutine has finished.
               const auto& id = context.installation.id;
               const auto number = context.launch_number;
               // Counted on entry, before any waiting, so a test can tell that the download has
               // begun. The launch runs on the runtime while the test reads the counter, hence the
               // atomic.
               ++installs_;
               if (slow_download_) {
                 // A download that only a cancel ends early, as the real ones do.
                 const auto token = context.control->cancel_token();
                 // The token is looked at every 20 ms, so a cancel takes effect within about one
                 // tick. The 15 s limit lies well above the 3 s that the stop test allows, so that
                 // test cannot pass merely because the time ran out.
                 asio::steady_timer tick(co_await asio::this_coro::executor);
                 const auto until = std::chrono::steady_clock::now() + 15s;
                 while (!token->is_cancelled() && std::chrono::steady_clock::now() < until) {
                   tick.expires_after(20ms);
                   co_await tick.async_wait(asio::use_awaitable);
                 }
                 // Leaves before `Processing` is recorded, so a cancelled launch does not announce
                 // that state. The text below does not reach the page either: after a stop the
                 // tests expect no `game:error`.
                 if (token->is_cancelled())
                   co_return std::unexpected(launch::GameError(
                       launch::GameErrorKind::kClientDownloaderError, "Download cancelled"));
               }
               // Recorded under the number of this launch. The tests expect `Processing` between
               // `Downloading` and `Running`.
               context.states.record_for_launch(id, number, launch::GameState::kProcessing);
               co_return Outcome{};
             }});
      } else if (name == "build the command") {
        faked.push_back({name, [](LaunchContext& context) -> asio::awaitable<Outcome> {
                           // The natives folder need not exist: the tests check just that its path
                           // arrives in `-Djava.library.path`.
                           launch::CommandInputs inputs{.installation = context.installation,
                                                        .account = context.account,
                                                        .settings = context.settings,
                                                        .auth = context.auth,
                                                        .java = {"java", "/natives"},
                                                        .loader_jvm_flag = {}};
                           auto prepared = launch::prepare_command(inputs);
                           if (!prepared) co_return std::unexpected(prepared.error());
                           // Handed over through the context, where the later steps find the
                           // command to run.
                           context.prepared = std::move(*prepared);
                           co_return Outcome{};
                         }});
      } else if (!name.starts_with("install") && !name.ends_with("Java") &&
                 name != "remove stale OptiFine jars") {
        // What remains runs as in the real plan; this is how the `files` hook of the install fake
        // comes to be called, and how a test can make a step fail or throw.
        faked.push_back(std::move(step));
      }
    }
    return faked;
  }

  /// Installs the fake game as version `id`: its version file (legacy game arguments, or a
  /// modern `arguments` block) and the fake game's jar as the client jar.
  void install_version(const std::string& id, bool modern) {
    // The launch folder is `folder_` itself, so version `fake-1` lies in `versions/fake-1` as
    // `fake-1.json` and `fake-1.jar`, where the real builder looks for it.
    const auto folder = folder_ / "versions" / id;
    std::filesystem::create_directories(folder);
    // Without `overwrite_existing`, installing the same id twice would throw, because `copy_file`
    // takes an existing target for an error.
    std::filesystem::copy_file(FERNWICK_FAKE_GAME_JAR, folder / (id + ".jar"),
                               std::filesystem::copy_options::overwrite_existing);
    // The same ten arguments as in the modern list below: here the builder has to split one
    // string, there it gets the pieces apart. The tests expect an equal result from both forms.
    const std::string game =
        "--username ${auth_player_name} --version ${version_name} --uuid ${auth_uuid} "
        "--accessToken ${auth_access_token} --userType ${user_type}";
    std::string json = R"({"id": ")" + id + R"(", "mainClass": "fake.FakeGame", "libraries": [], )";
    if (modern) {
      // A modern file brings its own JVM arguments, with the natives folder and the class path;
      // for a legacy file the builder has to supply them.
      json +=
          R"("arguments": {"jvm": ["-Djava.library.path=${natives_directory}", "-cp", "${classpath}"], "game": [)";
      bool first = true;
      for (const auto& piece : {"--username", "${auth_player_name}", "--version", "${version_name}",
                                "--uuid", "${auth_uuid}", "--accessToken", "${auth_access_token}",
                                "--userType", "${user_type}"}) {
        json += std::string(first ? "" : ", ") + "\"" + piece + "\"";
        first = false;
      }
      json += "]}}";
    } else {
      json += R"("minecraftArguments": ")" + game + R"("})";
    }
    test::write_file(folder / (id + ".json"), json);
    // The version installed last is the one launched: the constructor's 1.12.2 has already become
    // `fake-1` when a test starts.
    installation_.version = id;
  }

  // One command to a line, as the tests use them: `out` and `err` print to their stream, `sleep
  // 500` pauses for half a second, `wait` keeps the game up until it is stopped, and `exit 1` ends
  // it with that code. Written into the game folder, so it has to be there before `start`.
  void script(const std::string& text) {
    test::write_file(installation_.game_dir / "fake-game-script.txt", text);
  }

  // What the fake game noted about its own start: the process id first, then lines such as `jvm=`
  // and `arg=`, and the `wrapped=` line last. If the game did not run there is no file, the stream
  // yields nothing and the result is empty, which several tests use as proof that no game was
  // started.
  std::vector<std::string> record() const {
    const auto path = installation_.game_dir / "fake-game-record.txt";
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  /// The state names announced for the installation, in order.
  std::vector<std::string> states() const {
    std::vector<std::string> names;
    // The payload is an array with the state's name second. Its first element is not looked at, so
    // the launch of the unknown id `nope` is counted here too.
    for (const auto& payload : events_.payloads("game_manager:state")) {
      names.push_back(payload[1].get<std::string>());
    }
    return names;
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> texts;
    for (const auto& payload : events_.payloads("game:error")) {
      texts.push_back(payload.get<std::string>());
    }
    return texts;
  }

  /// Waits until the launch of the installation is no longer busy and its last word, Idle, has
  /// been heard: the state is stored before it is announced, so a test that ended on the first
  /// alone would destroy the recorder while the announcement is still on its way to it.
  bool wait_done(LaunchService& service, std::chrono::seconds limit = 20s) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const auto heard = states();
      // Neither half is enough alone. A loaded game announces Idle while it still runs, and the
      // Idle of an earlier launch stays in the list during a second one; in both cases the busy
      // check holds the wait. Before the first announcement the list is empty, and that does not
      // count as done.
      if (!service.states().is_busy(installation_.id) && !heard.empty() && heard.back() == "Idle")
        return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  test::TempFolder folder_;
  LaunchInstallation installation_;
  LaunchAccount account_;
  launch::steps::LaunchSettingsCopy settings_;
  // When false, `dependencies` hands out an error in place of `account_`.
  bool has_account_ = true;
  std::atomic<int> installs_ = 0;
  test::RecordingLaunchHost host_;
  test::FakeLaunchAccounts accounts_;
  test::FakeLaunchInstalls install_hooks_;
  /// The fake download lasts 15 s unless the launch's cancel token trips.
  bool slow_download_ = false;
  test::EventRecorder events_;
};

TEST(LaunchServiceTest, ARunReportsStatesStreamsOutputAndCountsPlayTime) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.settings_.after_launch_behavior = "hide";
  const auto pre = launcher.folder_ / "pre.txt";
  const auto post = launcher.folder_ / "post.txt";
  // The shell takes the name from the environment inside double quotes, so nothing in it is run.
  // `printf '%s'` adds no line break, which lets the file be compared with the name exactly.
  launcher.settings_.pre_launch_command = "printf '%s' \"$INST_NAME\" > '" + pre.string() + "'";
  launcher.settings_.post_exit_command = "printf '%s' \"$INST_ID\" > '" + post.string() + "'";
  // `env` sets the variable and then runs the command that follows it, so the game can report
  // `wrapped=1` only if it was really started through the wrapper.
  launcher.installation_.wrapper_command = "env FW_WRAPPED=1";
  // Each line sets something off: the first shows that the game has loaded, the second prints the
  // account's token, which has to be masked, and the third names the port of a world opened to the
  // network.
  launcher.script(
      "out [Client thread/INFO]: Setting user: Steve\n"
      "out echo ms-secret-token\n"
      "out [Server thread/INFO]: Started serving on 41234\n"
      "exit 0\n");
  // Capturing starts before the service is built, so the records of the whole launch are seen.
  test::LogCapture captured;
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(launcher.wait_done(service));

  // The token reaches the game, never the log: not the command, the wrapper or the output.
  bool wrapper_logged = false;
  for (const auto& record : captured.records()) {
    EXPECT_EQ(record.text.find("ms-secret-token"), std::string::npos) << record.text;
    // The masked wrapper record must also be present: if nothing were logged, the search for the
    // token would pass without proving anything.
    wrapper_logged = wrapper_logged || (record.text.starts_with("Applying wrapper command: env") &&
                                        record.text.find("********") != std::string::npos);
  }
  EXPECT_TRUE(wrapper_logged);
  // Two Idles: the first when the output shows that the game has loaded, the second when it has
  // ended.
  EXPECT_EQ(launcher.states(),
            (std::vector<std::string>{"Downloading", "Processing", "Running", "Idle", "Idle"}));
  EXPECT_TRUE(launcher.errors().empty());
  const auto logs = launcher.events_.payloads("game:log");
  // The output sent to the page is masked like the log, so `echo ms-secret-token` arrives as `echo
  // ********`.
  EXPECT_NE(std::ranges::find(logs, nlohmann::json("echo ********")), logs.end());
  // Read from the output line `Started serving on 41234`.
  EXPECT_EQ(launcher.host_.lan_ports.get(), std::vector<std::uint16_t>{41234});
  EXPECT_EQ(launcher.credits(),
            (std::vector<std::string>{"inst-1:1", "0b7c2a4e-1111-2222-3333-444455556666"}));
  // With `hide` the window goes away once for the game and comes back once after it.
  EXPECT_EQ(launcher.host_.main_window.get(), (std::vector<bool>{false, true}));
  const std::string& name = launcher.installation_.name;
  EXPECT_EQ(launcher.host_.presence.get(),
            (std::vector<std::string>{"Запускает " + name, "Играет в " + name, "В главном меню"}));

  const auto record = launcher.record();
  // Runs from the first game argument up to the line before the last, since the record closes with
  // the `wrapped=` line.
  const std::vector<std::string> args(std::ranges::find(record, "arg=--username"),
                                      record.end() - 1);
  EXPECT_EQ(args, (std::vector<std::string>{
                      "arg=--username", "arg=Steve", "arg=--version", "arg=fake-1", "arg=--uuid",
                      "arg=0b7c2a4e111122223333444455556666", "arg=--accessToken",
                      "arg=ms-secret-token", "arg=--userType", "arg=msa"}));
  EXPECT_EQ(record.back(), "wrapped=1");
  // The test sets no memory, so 1,024 MB is what a launch gets by default.
  EXPECT_NE(std::ranges::find(record, "jvm=-Xmx1024m"), record.end());
  EXPECT_NE(std::ranges::find(record, "jvm=-Dminecraft.launcher.brand=Fernwick"), record.end());
  // The hostile installation name reached the pre-launch command as text only.
  EXPECT_EQ(test::read_file(pre), launcher.installation_.name);
  EXPECT_EQ(test::read_file(post), "inst-1");
  EXPECT_FALSE(std::filesystem::exists(launcher.folder_ / "injected"));
}

// Idle is the last word of a launch: whoever hears it may start the installation again at once,
// and the run has been reported by then.
TEST(LaunchServiceTest, WhenIdleIsAnnouncedTheLaunchHasEndedAndBeenReported) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.script("exit 0\n");
  // At each Idle: whether the installation was still busy, and the credits given so far.
  struct IdleWatch final : EventSink {
    FakeLauncher* launcher = nullptr;
    LaunchService* running = nullptr;
    test::Recorded<std::pair<bool, std::size_t>> at_idle;
    void emit(std::string_view event, std::string payload) override {
      std::optional<std::pair<bool, std::size_t>> idle;
      // The payload is still JSON text here, so the name is searched for together with its quotes.
      if (event == "game_manager:state" && payload.find("\"Idle\"") != std::string::npos) {
        // Taken inside `emit`, at the moment of the announcement. Reading it later would not show
        // whether the launch was already free and credited when Idle was heard.
        idle.emplace(running->states().is_busy("inst-1"), launcher->credits().size());
      }
      launcher->events_.emit(event, std::move(payload));
      // Noted last: the test ends as soon as it sees the note, and the launcher goes with it.
      if (idle) at_idle.add(*idle);
    }
  } watch;
  watch.launcher = &launcher;
  LaunchService service(runtime.executor(), launcher.dependencies(&watch));
  // The service takes the sink when it is built, so the sink learns of the service afterwards;
  // this must happen before `start`, because `emit` follows the pointer.
  watch.running = &service;
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(test::wait_until([&] { return watch.at_idle.size() > 0; }));
  const auto at_idle = watch.at_idle.get();
  // The script prints no sign of having loaded, so the Idle at the end is the one Idle of this
  // run.
  ASSERT_EQ(at_idle.size(), 1u);
  EXPECT_FALSE(at_idle.back().first);
  // One credit for the installation and one for the account.
  EXPECT_EQ(at_idle.back().second, 2u);
}

TEST(LaunchServiceTest, TheGameGetsTheArgumentsOfItsVersionFileForEachAccountKind) {
  struct Case {
    bool modern;
    launch::AccountKind kind;
    std::string token;
    const char* user_type;
  };
  const std::string uuid = "0b7c2a4e-1111-2222-3333-444455556666";
  // The offline account's token is its UUID with the dashes, while `--uuid` gets it without them.
  // The empty token must still arrive as its own argument, `arg=`; if it were dropped, the game
  // would read `--userType` as the token.
  const Case cases[] = {
      {false, launch::AccountKind::kMicrosoft, "ms-secret-token", "msa"},
      {false, launch::AccountKind::kFree, uuid, "legacy"},
      {false, launch::AccountKind::kFernwick, "", "msa"},
      {true, launch::AccountKind::kMicrosoft, "ms-secret-token", "msa"},
      {true, launch::AccountKind::kFree, uuid, "legacy"},
      {true, launch::AccountKind::kFernwick, "", "msa"},
  };
  // Each case has its own launcher and folder, so a record left by one case cannot be taken for
  // that of the next.
  for (const auto& c : cases) {
    Runtime runtime(2);
    FakeLauncher launcher;
    launcher.install_version(c.modern ? "fake-modern" : "fake-legacy", c.modern);
    launcher.account_.identity.kind = c.kind;
    launcher.account_.identity.access_token = c.token;
    LaunchService service(runtime.executor(), launcher.dependencies());
    runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
    ASSERT_TRUE(launcher.wait_done(service));
    const auto record = launcher.record();
    const std::vector<std::string> args(std::ranges::find(record, "arg=--username"),
                                        record.end() - 1);
    EXPECT_EQ(args, (std::vector<std::string>{"arg=--username", "arg=Steve", "arg=--version",
                                              "arg=" + launcher.installation_.version, "arg=--uuid",
                                              "arg=0b7c2a4e111122223333444455556666",
                                              "arg=--accessToken", "arg=" + c.token,
                                              "arg=--userType", std::string("arg=") + c.user_type}))
        << launcher.installation_.version << " " << static_cast<int>(c.kind);
    // Without a Microsoft account and without a session the game is given a host that cannot
    // answer, which keeps it offline.
    const bool host_flags =
        std::ranges::find(record, "jvm=-Dminecraft.api.session.host=https://0.0.0.0") !=
        record.end();
    EXPECT_EQ(host_flags, c.kind != launch::AccountKind::kMicrosoft);
    EXPECT_NE(std::ranges::find(record, "jvm=-Djava.library.path=/natives"), record.end());
  }
}

// The oldest versions read their assets from the game folder's resources: the launch copies them
// there, keeping what the player has, and points the game at the legacy assets folder.
TEST(LaunchServiceTest, APre16VersionGetsItsAssetsInTheResourcesFolder) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.install_version("fake-old", false);
  // Replaces the version file that `install_version` has just written; the jar beside it stays.
  // The `assets` value also names the folder below `assets/virtual`.
  test::write_file(launcher.folder_ / "versions" / "fake-old" / "fake-old.json",
                   R"({"id": "fake-old", "mainClass": "fake.FakeGame", "libraries": [],
                       "assets": "pre-1.6",
                       "minecraftArguments": "--assetsDir ${game_assets} --version ${version_name}"})");
  const auto legacy = launcher.folder_ / "assets" / "virtual" / "pre-1.6";
  // One asset is missing from the resources folder and the other is already there with different
  // content, so both the copying and the keeping are tested.
  test::write_file(legacy / "sound" / "step" / "grass1.ogg", "grass");
  test::write_file(legacy / "lang" / "en_US.lang", "published");
  const auto resources = launcher.installation_.game_dir / "resources";
  test::write_file(resources / "lang" / "en_US.lang", "the player's own");
  launcher.script("exit 0\n");
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(launcher.wait_done(service));
  const auto record = launcher.record();
  const auto assets = std::ranges::find(record, "arg=--assetsDir");
  ASSERT_NE(assets, record.end());
  // Arguments are compared as text, so the expected path has to be in the same normal form as the
  // one the launch builds.
  EXPECT_EQ(*(assets + 1), "arg=" + legacy.lexically_normal().string());
  EXPECT_EQ(test::read_file(resources / "sound" / "step" / "grass1.ogg"), "grass");
  EXPECT_EQ(test::read_file(resources / "lang" / "en_US.lang"), "the player's own");
}

TEST(LaunchServiceTest, AGameSessionOfOurServiceReachesTheGameAndNeverTheLog) {
  Runtime runtime(2);
  FakeLauncher launcher;
  // The account itself has no token here, so the one the game receives can come from the session
  // alone.
  launcher.account_.identity = {launch::AccountKind::kFernwick, "Steve", "",
                                launcher.account_.unique_id};
  launcher.script("out session game-session-token\nexit 0\n");
  launch::AuthChoice choice;
  choice.session =
      launch::GameSession{"game-session-token", "aaaabbbb-cccc-dddd-eeee-ffff00001111", "SkinNick"};
  // Set straight on the fake, which works because `dependencies` does not touch `auth`.
  launcher.accounts_.auth = choice;
  test::LogCapture captured;
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(launcher.wait_done(service));
  const auto record = launcher.record();
  const std::vector<std::string> args(std::ranges::find(record, "arg=--username"),
                                      record.end() - 1);
  // Name, UUID and token are all the session's: `SkinNick` replaces `Steve`, and the session's
  // UUID loses its dashes like an account's.
  EXPECT_EQ(args, (std::vector<std::string>{
                      "arg=--username", "arg=SkinNick", "arg=--version", "arg=fake-1", "arg=--uuid",
                      "arg=aaaabbbbccccddddeeeeffff00001111", "arg=--accessToken",
                      "arg=game-session-token", "arg=--userType", "arg=msa"}));
  // With a session the game is not sent offline.
  EXPECT_EQ(std::ranges::find(record, "jvm=-Dminecraft.api.session.host=https://0.0.0.0"),
            record.end());
  for (const auto& line : captured.records()) {
    EXPECT_EQ(line.text.find("game-session-token"), std::string::npos) << line.text;
  }
  // The mask has to know the session's token as well as the account's, so `session
  // game-session-token` reaches the page as `session ********`.
  const auto logs = launcher.events_.payloads("game:log");
  EXPECT_NE(std::ranges::find(logs, nlohmann::json("session ********")), logs.end());
}

TEST(LaunchServiceTest, ARefusedSessionEndsTheLaunchWithThePagesKey) {
  Runtime runtime(2);
  FakeLauncher launcher;
  // The error's text is a key, and it has to reach the page unchanged, with no sentence put around
  // it.
  launcher.accounts_.auth = std::unexpected(
      launch::GameError(launch::GameErrorKind::kLocalized, "game.error.authlibUnavailable"));
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(launcher.wait_done(service));
  EXPECT_EQ(launcher.errors(), std::vector<std::string>{"game.error.authlibUnavailable"});
  // The refusal comes before the game is started: there is no record and no play time to credit.
  EXPECT_TRUE(launcher.record().empty());
  EXPECT_TRUE(launcher.credits().empty());
}

TEST(LaunchServiceTest, CrashesAreExplainedAndASecondStartIsRefused) {
  Runtime runtime(2);
  FakeLauncher launcher;
  // The pause of half a second keeps the first run alive while the second `start` arrives; without
  // it the second could find the installation free and simply launch again.
  launcher.script("err Exception: java.lang.NoClassDefFoundError: x/Y\nsleep 500\nexit 1\n");
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  // The refusal is no failure of the run that goes on.
  EXPECT_EQ(service.outputs().read("inst-1", std::nullopt, 0).error, std::nullopt);
  ASSERT_TRUE(launcher.wait_done(service));
  // The second `start` was refused before its download step, so one install is counted.
  EXPECT_EQ(launcher.installs_.load(), 1);
  // The refusal comes first because the crash follows the pause. The crash text joins the exit
  // code 1 with the exception line that the game printed to standard error.
  EXPECT_EQ(launcher.errors(),
            (std::vector<std::string>{"Installation inst-1 is already being launched or running",
                                      "Игра не смогла запуститься (код выхода: 1):\n\n"
                                      "Exception: java.lang.NoClassDefFoundError: x/Y"}));
  // The page that looks later finds the crash and its output under the installation.
  const auto output = service.outputs().read("inst-1", std::nullopt, 0);
  EXPECT_EQ(output.error, launcher.errors().back());
  EXPECT_EQ(output.lines,
            std::vector<std::string>{"Exception: java.lang.NoClassDefFoundError: x/Y"});
}

// After the game has loaded its state is Idle again; the game still runs, and the page learns
// so from the launches in progress until it ends.
TEST(LaunchServiceTest, ALoadedGameStillCountsAsRunningAndKeepsItsOutputUntilItEnds) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.script("out [Client thread/INFO]: Setting user: Steve\nout second\nwait\n");
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  // Both are waited for because the first line alone brings Idle, and `second` may not have been
  // stored by then.
  ASSERT_TRUE(test::wait_until([&] {
    const auto states = launcher.states();
    return !states.empty() && states.back() == "Idle" &&
           service.outputs().read("inst-1", std::nullopt, 0).total == 2;
  }));
  // The snapshot leaves out an installation whose state is Idle, so the launches in progress are
  // what tells that the game still runs.
  EXPECT_TRUE(service.states().snapshot().empty());
  EXPECT_EQ(service.states().launches_in_progress(), std::vector<std::string>{"inst-1"});
  const auto all = service.outputs().read("inst-1", std::nullopt, 0);
  EXPECT_EQ(all.lines,
            (std::vector<std::string>{"[Client thread/INFO]: Setting user: Steve", "second"}));
  EXPECT_EQ(all.error, std::nullopt);
  const auto rest = service.outputs().read("inst-1", all.run, 1);
  EXPECT_EQ(rest.lines, std::vector<std::string>{"second"});
  EXPECT_EQ(service.outputs().read("inst-2", std::nullopt, 0).run, 0u);

  // The script ends in `wait`, so the game would not end by itself.
  service.stop("inst-1");
  ASSERT_TRUE(launcher.wait_done(service));
  EXPECT_TRUE(service.states().launches_in_progress().empty());
}

TEST(LaunchServiceTest, EarlyEndsGoIdleWithTheirText) {
  struct Case {
    const char* label;
    std::string id;
    bool has_account;
    bool invalid_token;
    const char* error;
  };
  const Case cases[] = {
      {"unknown installation", "nope", true, false, "Installation nope not found"},
      {"no account", "inst-1", false, false, "No account is currently selected"},
      {"expired account", "inst-1", true, true,
       "Сессия аккаунта Steve истекла — войдите в него заново"},
  };
  for (const auto& c : cases) {
    Runtime runtime(2);
    FakeLauncher launcher;
    launcher.has_account_ = c.has_account;
    launcher.account_.invalid_token = c.invalid_token;
    LaunchService service(runtime.executor(), launcher.dependencies());
    runtime.block_on(service.start({c.id, std::nullopt, std::nullopt}));
    // Waiting for the error first makes sure that it has been recorded when the texts are
    // compared.
    ASSERT_TRUE(launcher.events_.wait_for("game:error")) << c.label;
    // `wait_done` asks whether `inst-1` is busy, so for the launch of `nope` it is the announced
    // Idle that ends the wait.
    ASSERT_TRUE(launcher.wait_done(service)) << c.label;
    EXPECT_EQ(launcher.errors(), std::vector<std::string>{c.error}) << c.label;
    // The launch announces `Downloading` before it looks up the installation and the account, so
    // even these early failures show it, followed by a single Idle.
    EXPECT_EQ(launcher.states(), (std::vector<std::string>{"Downloading", "Idle"})) << c.label;
    EXPECT_TRUE(service.states().snapshot().empty()) << c.label;
    EXPECT_TRUE(launcher.credits().empty()) << c.label;
  }
}

// An exception that escapes a launch, in a step or before the steps, is logged and ends the launch
// like any failure: `game:error` with its text, then Idle, and the installation is free again.
TEST(LaunchServiceTest, AnExceptionEscapingTheRunIsLoggedAndEndsTheLaunch) {
  for (const bool in_a_step : {true, false}) {
    const std::string label = in_a_step ? "thrown by a step" : "thrown before the steps";
    Runtime runtime(2);
    FakeLauncher launcher;
    if (in_a_step) {
      // The files are made by a step of the plan, whereas the account is read before the plan
      // begins, so the two throws leave from different places.
      launcher.install_hooks_.files_throw = "disk vanished";
    } else {
      launcher.accounts_.account_throws = "disk vanished";
    }
    test::LogCapture captured;
    LaunchService service(runtime.executor(), launcher.dependencies());
    runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
    ASSERT_TRUE(launcher.events_.wait_for("game:error")) << label;
    ASSERT_TRUE(launcher.wait_done(service)) << label;
    ASSERT_TRUE(test::wait_until([&] {
      const auto states = launcher.states();
      return !states.empty() && states.back() == "Idle";
    })) << label;
    const auto errors = launcher.errors();
    ASSERT_EQ(errors.size(), 1u) << label;
    EXPECT_NE(errors[0].find("disk vanished"), std::string::npos) << errors[0];
    const auto records = captured.records();
    EXPECT_TRUE(std::ranges::any_of(records, [](const test::LogRecord& record) {
      return record.level == "error" && record.text.find("disk vanished") != std::string::npos;
    })) << label;
    // Both exceptions come before the download step, so nothing has been installed.
    EXPECT_EQ(launcher.installs_.load(), 0) << label;
  }
}

// Stop during the download cancels it: the launch ends at once without Processing or an error,
// and the installation can be started again straight away.
TEST(LaunchServiceTest, StopDuringTheDownloadCancelsItAndEndsTheLaunchAtOnce) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.slow_download_ = true;
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  // The stop has to meet a download that is under way, which the counter shows.
  ASSERT_TRUE(test::wait_until([&] { return launcher.installs_ == 1; }));
  const auto stopped = std::chrono::steady_clock::now();
  service.stop("inst-1");
  ASSERT_TRUE(launcher.wait_done(service, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
  const auto states = launcher.states();
  EXPECT_EQ(std::ranges::find(states, "Processing"), states.end());
  EXPECT_EQ(states.back(), "Idle");
  // A stop is a wanted end, so the cancelled download is not reported as a failure.
  EXPECT_TRUE(launcher.errors().empty());

  // `slow_download_` is still set, so this launch also waits in its download and has to be stopped
  // below.
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(test::wait_until([&] { return launcher.installs_ == 2; }));
  EXPECT_TRUE(launcher.errors().empty());  // not refused as already running
  service.stop("inst-1");
  EXPECT_TRUE(launcher.wait_done(service, 3s));
}

// The installation's files are made before anything is installed; when they cannot be, the
// launch ends with the system's text and installs nothing.
TEST(LaunchServiceTest, AGameFolderThatCannotBeMadeEndsTheLaunchFirst) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.install_hooks_.files =
      std::unexpected(std::string("Failed to create /games/x/mods: Permission denied"));
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(launcher.events_.wait_for("game:error"));
  ASSERT_TRUE(launcher.wait_done(service));
  // The hook was asked once, for the game folder, before its error ended the launch.
  EXPECT_EQ(launcher.install_hooks_.made.get(),
            std::vector<std::string>{launcher.installation_.game_dir.string()});
  EXPECT_EQ(launcher.errors(),
            std::vector<std::string>{"Failed to create /games/x/mods: Permission denied"});
  EXPECT_EQ(launcher.installs_.load(), 0);
  EXPECT_TRUE(launcher.record().empty());
}

TEST(LaunchServiceTest, StopEndsTheGameAndCountsItsTime) {
  Runtime runtime(2);
  FakeLauncher launcher;
  // The printed line gives the test an event that shows the game is running, and `wait` keeps it
  // there until the stop.
  launcher.script("out waiting\nwait\n");
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(launcher.events_.wait_for("game:log"));
  EXPECT_TRUE(service.states().is_busy("inst-1"));
  const auto started = std::chrono::steady_clock::now();
  service.stop("inst-1");
  ASSERT_TRUE(launcher.wait_done(service));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // A game that was stopped on request is not explained as a crash, whatever its exit code.
  EXPECT_TRUE(launcher.errors().empty());
  // The time up to the stop still counts, for the installation and for the account.
  EXPECT_EQ(launcher.credits().size(), 2u);
  // The fake download reports no progress, so the single event comes from the rest of the launch.
  EXPECT_EQ(launcher.events_.count("downloader:progress"), 1u);
}

// A launch that ended forgets how to stop its game: a later stop asks no process group to close
// (its number may belong to another program by then) and settles the installation as ended.
TEST(LaunchServiceTest, AStopAfterTheGameEndedReachesNoGame) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.script("out bye\nexit 0\n");
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, std::nullopt}));
  ASSERT_TRUE(launcher.wait_done(service));
  service.stop("inst-1");
  // The first entry is from the end of the game, the second from the late stop.
  EXPECT_EQ(launcher.host_.exited.get(), (std::vector<std::string>{"inst-1", "inst-1"}));
}

TEST(LaunchServiceTest, VisualVmOpensOnTheGameOrEndsTheLaunchWithItsReason) {
  for (const bool ready : {true, false}) {
    Runtime runtime(2);
    FakeLauncher launcher;
    launcher.script("exit 0\n");
    auto& installs = launcher.install_hooks_;
    installs.visualvm = std::filesystem::path("/tools/visualvm");
    if (!ready) {
      installs.visualvm =
          std::unexpected(std::string("VisualVM download failed: HTTP 404 Not Found"));
    }
    LaunchService service(runtime.executor(), launcher.dependencies());
    runtime.block_on(
        service.start({"inst-1", std::nullopt, launch::steps::ProfilerKind::kVisualVm}));
    ASSERT_TRUE(launcher.wait_done(service));
    if (!ready) {
      // The launch puts its own `VisualVM: ` before the text of the hook, hence the name twice.
      EXPECT_EQ(launcher.errors(),
                std::vector<std::string>{"VisualVM: VisualVM download failed: HTTP 404 Not Found"});
      EXPECT_TRUE(launcher.record().empty());
      // One request and no second one, because the failure ended the launch before there was a
      // game to open it on.
      EXPECT_EQ(installs.visualvm_ensured.load(), 1);
      continue;
    }
    // Made ready before the command is built, asked again once the game runs, opened on its pid.
    EXPECT_TRUE(launcher.errors().empty());
    EXPECT_EQ(installs.visualvm_ensured.load(), 2);
    const auto record = launcher.record();
    ASSERT_FALSE(record.empty());
    // The first line of the record holds the process id after a prefix of four characters, which
    // `substr(4)` cuts off.
    EXPECT_EQ(installs.visualvm_opened_on.get(),
              std::vector<int>{std::stoi(record.front().substr(4))});
  }
}

TEST(LaunchServiceTest, TheFlightRecorderWritesItsFile) {
  Runtime runtime(2);
  FakeLauncher launcher;
  launcher.script("sleep 200\nexit 0\n");
  LaunchService service(runtime.executor(), launcher.dependencies());
  runtime.block_on(service.start({"inst-1", std::nullopt, launch::steps::ProfilerKind::kJfr}));
  // A longer limit than the usual 20 s, since the JVM also has to start the recording and write it
  // out as it exits.
  ASSERT_TRUE(launcher.wait_done(service, 60s));
  EXPECT_TRUE(launcher.errors().empty());
  // The file has to be in the game folder, and it is checked after the launch is over, when the
  // recording has been written.
  EXPECT_TRUE(std::filesystem::exists(launcher.installation_.game_dir / "flight-recording.jfr"));
}

}  // namespace
}  // namespace fernwick::game::session
