#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/launch/steps/launch_context.h"

namespace fernwick::game::launch::steps {

/// The JVM flags that record a flight recording into `folder`/flight-recording.jfr.
std::vector<std::string> jfr_arguments(const std::filesystem::path& folder);

/// With the Flight Recorder chosen, adds its flags to the launch's own JVM argument text, each
/// quoted so that a game folder with blanks stays one argument. With VisualVM chosen, makes it
/// ready; a failure ends the launch with "VisualVM: " and the reason.
boost::asio::awaitable<std::expected<void, GameError>> apply_profiler(LaunchContext& launch);

}  // namespace fernwick::game::launch::steps
