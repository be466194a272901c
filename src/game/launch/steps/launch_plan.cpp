#include "game/launch/steps/launch_plan.h"

#include "game/launch/steps/apply_profiler.h"
#include "game/launch/steps/build_command.h"
#include "game/launch/steps/choose_session.h"
#include "game/launch/steps/create_game_files.h"
#include "game/launch/steps/install_game.h"
#include "game/launch/steps/run_custom_command.h"
#include "game/launch/steps/spawn_game.h"
#include "game/launch/steps/wait_for_exit.h"

namespace fernwick::game::launch::steps {

std::vector<LaunchStep> launch_plan() {
  std::vector<LaunchStep> plan;
  plan.emplace_back(&create_game_files);
  plan.emplace_back(&install_game);
  plan.emplace_back(&apply_profiler);
  plan.emplace_back(&choose_session);
  plan.emplace_back(&build_command);
  plan.emplace_back(&run_pre_launch);
  plan.emplace_back(&spawn_game);
  plan.emplace_back(&wait_for_exit);
  return plan;
}

boost::asio::awaitable<std::expected<void, GameError>> run_launch(LaunchContext& launch) {
  for (const auto& step : launch_plan()) {
    // Once the game runs, a stop goes to the game and the remaining steps see its end.
    if (!launch.game && launch.control->stop_requested()) break;
    auto done = co_await step(launch);
    if (!done) co_return done;
  }
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
