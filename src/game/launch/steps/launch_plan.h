#pragma once

#include <string_view>
#include <vector>

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// One verb of the plan, named so a test can put a fake in its place.
struct PlannedStep {
  std::string_view name;
  LaunchStep run;
};

/// The verbs of a launch, in their order.
std::vector<PlannedStep> launch_plan();

/// Runs `plan` on `launch`: the first failing step ends it. A stop before the game started ends
/// the launch quietly at the next step.
boost::asio::awaitable<std::expected<void, GameError>> run_launch(
    LaunchContext& launch, const std::vector<PlannedStep>& plan);

}  // namespace fernwick::game::launch::steps
