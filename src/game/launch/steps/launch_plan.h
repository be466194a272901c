#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// Undoes what a step changed outside the launch once the launch ends, however it ends.
using StepFinalize = std::function<void(LaunchContext&)>;

/// One verb of the plan, named so a test can put a fake in its place.
struct PlannedStep {
  std::string_view name;
  LaunchStep run;
  StepFinalize finalize = [](LaunchContext&) {};
};

/// The verbs of a launch, in their order.
std::vector<PlannedStep> launch_plan();

/// Runs `plan` on `launch`: the first failing step ends it. A stop before the game started ends
/// the launch quietly at the next step. Then the finalizers of the steps reached (the failing
/// one included) run in reverse order, also when a step threw; the throw goes on after them.
boost::asio::awaitable<std::expected<void, GameError>> run_launch(
    LaunchContext& launch, const std::vector<PlannedStep>& plan);

}  // namespace fernwick::game::launch::steps
