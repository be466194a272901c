#include "game/launch/steps/launch_plan.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "game/launch/steps/choose_session.h"
#include "game/launch/steps/create_game_files.h"
#include "game/launch/steps/download_steps.h"
#include "game/launch/steps/spawn_game.h"
#include "game/launch/steps/wait_for_exit.h"
#include "support/event_recorder.h"
#include "support/fakes/launch_fakes.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::launch::steps {
namespace {

namespace asio = boost::asio;
using Outcome = std::expected<void, GameError>;

/// One launch of an installation whose game folder is a temporary one, reaching the recording
/// fakes.
struct FakeLaunch {
  /// `other_host` in place of the recording one.
  explicit FakeLaunch(LaunchHost* other_host = nullptr)
      : hooks{.events = events,
              .host = other_host != nullptr ? *other_host : host,
              .accounts = accounts,
              .installs = installs} {
    context.installation.id = "inst-1";
    context.installation.name = "World";
    context.installation.game_dir = folder.path();
    context.installation.launch_dir = folder.path();
    context.launch_number = states.begin_launch("inst-1");
  }

  test::TempFolder folder;
  test::EventRecorder events;
  test::RecordingLaunchHost host;
  test::FakeLaunchAccounts accounts;
  test::FakeLaunchInstalls installs;
  GameStates states{events};
  LaunchHooks hooks;
  LaunchContext context{.states = states, .hooks = hooks};
};

/// A step that records its run and its finalize in `log`, and ends as `how` says.
enum class Ends { kDone, kFails, kThrows, kStops };
PlannedStep recording_step(std::string_view name, std::vector<std::string>& log,
                           Ends how = Ends::kDone) {
  return {name,
          [name, &log, how](LaunchContext& launch) -> asio::awaitable<Outcome> {
            log.push_back("run " + std::string(name));
            if (how == Ends::kThrows) throw std::runtime_error("disk vanished");
            if (how == Ends::kStops) launch.control->request_stop();
            if (how == Ends::kDone) co_return Outcome{};
            co_return std::unexpected(GameError(GameErrorKind::kAnyError, "failed"));
          },
          [name, &log](LaunchContext&) { log.push_back("finalize " + std::string(name)); }};
}

// Whatever way a launch ends, the steps it reached are finalized, last first; the steps it never
// reached are not.
TEST(LaunchPlanTest, TheStepsReachedAreFinalizedInReverseHoweverTheLaunchEnds) {
  struct Case {
    const char* label;
    Ends second;
    std::vector<std::string> log;
    const char* outcome;  ///< the error's text, or "done"
  };
  const Case cases[] = {
      {"all done",
       Ends::kDone,
       {"run a", "run b", "run c", "finalize c", "finalize b", "finalize a"},
       "done"},
      {"the second fails", Ends::kFails, {"run a", "run b", "finalize b", "finalize a"}, "failed"},
      {"the second is stopped",
       Ends::kStops,
       {"run a", "run b", "finalize b", "finalize a"},
       "done"},
      {"the second throws",
       Ends::kThrows,
       {"run a", "run b", "finalize b", "finalize a"},
       "disk vanished"},
  };
  for (const auto& c : cases) {
    FakeLaunch launch;
    std::vector<std::string> log;
    const std::vector<PlannedStep> plan = {
        recording_step("a", log), recording_step("b", log, c.second), recording_step("c", log)};
    std::string outcome;
    try {
      const auto ended = test::run_async(run_launch(launch.context, plan));
      outcome = ended ? "done" : ended.error().what();
    } catch (const std::exception& thrown) {
      outcome = thrown.what();
    }
    EXPECT_EQ(log, c.log) << c.label;
    EXPECT_EQ(outcome, c.outcome) << c.label;
  }
}

// The main window the spawn hid comes back once, also when a later step fails.
TEST(LaunchPlanTest, TheMainWindowHiddenAtSpawnIsShownAgainOnce) {
  for (const bool later_fails : {false, true}) {
    FakeLaunch launch;
    std::vector<std::string> log;
    const std::vector<PlannedStep> plan = {
        {"spawn the game",
         [](LaunchContext& context) -> asio::awaitable<Outcome> {
           context.hooks.host.show_main_window(false);
           context.hid_main_window = true;
           co_return Outcome{};
         },
         &show_main_window_again},
        recording_step("wait", log, later_fails ? Ends::kFails : Ends::kDone)};
    test::run_async(run_launch(launch.context, plan));
    EXPECT_EQ(launch.host.main_window.get(), (std::vector<bool>{false, true})) << later_fails;
  }
}

/// A host that notes, each time the main window is shown or hidden, whether the post-exit
/// command has run by then.
struct PostExitWatch final : test::RecordingLaunchHost {
  std::filesystem::path marker;
  test::Recorded<bool> post_exit_ran;
  void show_main_window(bool visible) override {
    post_exit_ran.add(std::filesystem::exists(marker));
    RecordingLaunchHost::show_main_window(visible);
  }
};

// The real spawn, wait and post-exit command through the plan: the game runs, the window it hid
// comes back once as soon as the game has ended (before the post-exit command), and the host
// hears of the start, the end and the presence in order.
TEST(LaunchPlanTest, AGameRunThroughThePlanTellsTheHostAndRestoresTheWindowOnce) {
  Runtime runtime(2);
  test::TempFolder scratch;
  PostExitWatch host;
  host.marker = scratch / "post-exit-ran";
  FakeLaunch launch(&host);
  launch.context.settings.after_launch_behavior = "hide";
  launch.context.settings.close_console_after_game_exiting = true;
  launch.context.settings.post_exit_command = "touch '" + host.marker.string() + "'";
  launch.context.prepared =
      PreparedLaunch{.command = {.program = "/bin/sh", .args = {"-c", "echo hello; exit 0"}}};
  std::vector<PlannedStep> tail;
  for (const auto& step : launch_plan()) {
    if (step.name == "spawn the game" || step.name == "wait for exit" ||
        step.name == "post-exit command")
      tail.push_back(step);
  }
  ASSERT_EQ(tail.size(), 3u);
  const auto ended = runtime.block_on(run_launch(launch.context, tail));
  ASSERT_TRUE(ended) << ended.error().what();
  EXPECT_EQ(host.main_window.get(), (std::vector<bool>{false, true}));
  EXPECT_EQ(host.post_exit_ran.get(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(std::filesystem::exists(host.marker));
  EXPECT_EQ(host.started.get(), std::vector<std::string>{"inst-1"});
  EXPECT_EQ(host.exited.get(), std::vector<std::string>{"inst-1"});
  EXPECT_EQ(host.console.get(), std::vector<std::string>{"close inst-1"});
  EXPECT_EQ(host.presence.get(), (std::vector<std::string>{"Играет в World", "В главном меню"}));
  EXPECT_FALSE(launch.context.hid_main_window);
  ASSERT_TRUE(launch.context.exit);
  EXPECT_FALSE(launch.context.exit->crashed());
  EXPECT_EQ(launch.events.payloads("game:log"), std::vector<nlohmann::json>{"hello"});
  EXPECT_TRUE(launch.installs.memory_rollbacks.done.empty());
}

// The OptiFine jars a launch put in the mods folder leave it once the game has ended; a launch
// that ended before the game ran leaves them, and other mods always stay.
TEST(LaunchStepsTest, OptifineJarsLeaveTheModsFolderOnceTheGameHasEnded) {
  for (const bool game_ran : {false, true}) {
    FakeLaunch launch;
    const auto mods = launch.folder / "mods";
    test::write_file(mods / "Optifine-1.20.1-HD_U-I6.jar", "jar");
    test::write_file(mods / "sodium.jar", "jar");
    if (game_ran) launch.context.exit.emplace();
    remove_optifine_after_exit(launch.context);
    EXPECT_EQ(std::filesystem::exists(mods / "Optifine-1.20.1-HD_U-I6.jar"), !game_ran) << game_ran;
    EXPECT_TRUE(std::filesystem::exists(mods / "sodium.jar")) << game_ran;
  }
}

// Downloading is announced once, when the launch begins; the install step does not announce it
// again.
TEST(LaunchStepsTest, TheInstallStepDoesNotAnnounceDownloadingAgain) {
  FakeLaunch launch;
  launch.context.installation.modloader_type = settings::ModloaderType::kFabric;
  ASSERT_TRUE(test::run_async(install_game_files(launch.context)));
  EXPECT_EQ(launch.events.count("game_manager:state"), 0u);
}

TEST(LaunchStepsTest, TheSessionAndTheFilesComeFromTheFakesOrEndTheLaunch) {
  FakeLaunch launch;
  ASSERT_TRUE(test::run_async(choose_session(launch.context)));
  EXPECT_FALSE(launch.context.auth);  // none chosen: the account starts as it is
  launch.accounts.auth =
      std::unexpected(GameError(GameErrorKind::kLocalized, "game.error.authlibUnavailable"));
  const auto refused = test::run_async(choose_session(launch.context));
  ASSERT_FALSE(refused);
  EXPECT_EQ(std::string(refused.error().what()), "game.error.authlibUnavailable");

  Runtime runtime(1);
  ASSERT_TRUE(runtime.block_on(create_game_files(launch.context)));
  EXPECT_EQ(launch.installs.made.get(), std::vector<std::string>{launch.folder.path().string()});
  launch.installs.files = std::unexpected(std::string("Permission denied"));
  const auto failed = runtime.block_on(create_game_files(launch.context));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), GameErrorKind::kIo);
}

}  // namespace
}  // namespace fernwick::game::launch::steps
