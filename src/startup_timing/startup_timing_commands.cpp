/*
 * Exposes the process-wide start-up timeline to the page as a single command.
 */
#include "startup_timing/startup_timing_commands.h"

#include "command/frame.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::startup_timing {

command::CommandTable startup_timing_commands() {
  return {command::direct_command("startup_timeline", &build_startup_timeline)};
}

}  // namespace fernwick::startup_timing
