#pragma once

#include <vector>

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// The verbs of a launch, in their order.
std::vector<LaunchStep> launch_plan();

/// Runs the plan on `launch`: the first failing step ends it. A stop before the game started ends
/// the launch quietly at the next step.
boost::asio::awaitable<std::expected<void, GameError>> run_launch(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
