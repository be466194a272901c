#pragma once

#include "command/command.h"

namespace fernwick::app {

/// The commands of the process itself: build information, readiness, the pending deep link,
/// developer tools and install support.
command::CommandTable app_commands();

}  // namespace fernwick::app
