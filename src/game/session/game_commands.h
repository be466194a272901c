#pragma once

#include "command/command.h"

namespace fernwick::game::session {

/// The launch commands: start an installation (also joining a server or with a profiler), stop
/// it, and the launch states.
command::CommandTable game_commands();

}  // namespace fernwick::game::session
