#pragma once

#include "main/command/command.h"

namespace fernwick::app {

/// The commands of the shell itself: build information, start-up timeline and readiness,
/// the pending deep link, developer tools, install support and the two cancel commands.
command::CommandTable shell_commands();

}  // namespace fernwick::app
