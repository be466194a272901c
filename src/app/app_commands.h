#pragma once

#include "command/command.h"

namespace fernwick::app {

/// The commands of the process itself: build information, readiness, the start-up timeline, the
/// pending deep link, developer tools, install support and the cancellation of a running
/// operation by its id.
command::CommandTable app_commands();

}  // namespace fernwick::app
