/*
 * Lists the steps of a launch and drives them: forward until one fails, throws or a stop
 * intervenes, then back through the finalizers of those begun. The two halves share only the
 * `reached` counter, which lives in run_launch so that it survives a throw out of run_steps.
 */
#include "game/launch/steps/launch_plan.h"

#include <exception>

#include "core/log.h"
#include "game/launch/steps/apply_profiler.h"
#include "game/launch/steps/build_command.h"
#include "game/launch/steps/choose_session.h"
#include "game/launch/steps/create_game_files.h"
#include "game/launch/steps/download_steps.h"
#include "game/launch/steps/java_steps.h"
#include "game/launch/steps/run_custom_command.h"
#include "game/launch/steps/show_launching.h"
#include "game/launch/steps/spawn_game.h"
#include "game/launch/steps/wait_for_exit.h"

namespace fernwick::game::launch::steps {

// The order carries dependencies: the runtime is installed before choose_java looks for its file,
// check_java needs the chosen path, and the pre-launch command can use the command line once it is
// built. Finalizers go backwards, so the main window is handled before the OptiFine jars.
std::vector<PlannedStep> launch_plan() {
  std::vector<PlannedStep> plan;
  plan.push_back({"show the launch in the presence", &show_launching});
  plan.push_back({"create the installation's files", &create_game_files});
  plan.push_back({"remove stale OptiFine jars", &remove_stale_optifine});
  plan.push_back({"install the game files", &install_game_files});
  plan.push_back({"install the mod loader", &install_loader});
  plan.push_back({"install the components", &install_components});
  plan.push_back({"install OptiFine", &install_optifine, &remove_optifine_after_exit});
  plan.push_back({"install the Java runtime", &install_java_runtime});
  plan.push_back({"apply the profiler", &apply_profiler});
  plan.push_back({"choose the game session", &choose_session});
  plan.push_back({"choose Java", &choose_java});
  plan.push_back({"check Java", &check_java});
  plan.push_back({"build the command", &build_command});
  plan.push_back({"pre-launch command", &run_pre_launch});
  plan.push_back({"spawn the game", &spawn_game, &show_main_window_again});
  plan.push_back({"wait for exit", &wait_for_exit});
  plan.push_back({"post-exit command", &run_post_exit});
  return plan;
}

namespace {

/// Runs the steps of `plan` until one fails or a stop cuts the launch short; `reached` counts the
/// steps begun.
boost::asio::awaitable<std::expected<void, GameError>> run_steps(
    LaunchContext& launch, const std::vector<PlannedStep>& plan, std::size_t& reached) {
  for (const auto& step : plan) {
    // Once the game runs, a stop goes to the game and the remaining steps see its end.
    if (!launch.game && launch.control->stop_requested()) break;
    // Counted before the step runs, so one that fails or throws halfway is still finalized.
    ++reached;
    auto done = co_await step.run(launch);
    if (done) continue;
    // A stop before the game started fails the step it cut short (a cancelled download): the
    // launch ends quietly.
    if (!launch.game && launch.control->stop_requested()) {
      log::logger("game").info("Launch stopped during \"{}\"", step.name);
      break;
    }
    // With a game running, a step's error is returned even if a stop was requested.
    co_return done;
  }
  // Reached after the last step and after both breaks, so a launch stopped early counts as a
  // success.
  co_return std::expected<void, GameError>{};
}

}  // namespace

boost::asio::awaitable<std::expected<void, GameError>> run_launch(
    LaunchContext& launch, const std::vector<PlannedStep>& plan) {
  std::size_t reached = 0;
  std::expected<void, GameError> outcome;
  std::exception_ptr thrown;
  try {
    outcome = co_await run_steps(launch, plan, reached);
  } catch (...) {
    // Held back so that the finalizers run before the exception travels on.
    thrown = std::current_exception();
  }
  // If the third step fails, `reached` is 3 and the finalizers run for indexes 2, 1 and 0. A stop
  // before the first step leaves 0, and none run.
  while (reached > 0) {
    const auto& step = plan[--reached];
    // Caught for each step separately, so one failing finalizer does not keep the earlier steps
    // from theirs.
    try {
      step.finalize(launch);
    } catch (const std::exception& failure) {
      log::logger("game").error("Failed to finalize \"{}\": {}", step.name, failure.what());
    }
  }
  if (thrown) std::rethrow_exception(thrown);
  co_return outcome;
}

}  // namespace fernwick::game::launch::steps
