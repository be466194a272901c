#pragma once

#include <string>
#include <vector>

namespace fernwick::app {

/// The process entry's work: builds the async runtime and runs the async main routine on it;
/// answers the process's exit code.
int run_launcher(std::vector<std::string> launch_args);

}  // namespace fernwick::app
