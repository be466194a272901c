#pragma once

#include "command/command.h"

namespace fernwick::startup_timing {

/// startup_timeline.
command::CommandTable startup_timing_commands();

}  // namespace fernwick::startup_timing
