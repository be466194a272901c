#pragma once

#include <string>
#include <vector>

namespace fernwick::platform {

/// Replaces the running process by a new run of the same program with `args` (without the
/// program's name). Returns only when that fails, with PlatformError.
[[noreturn]] void restart_process(const std::vector<std::string>& args);

}  // namespace fernwick::platform
