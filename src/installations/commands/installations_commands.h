#pragma once

#include "main/command/command.h"

namespace fernwick::installations::commands {

/// The installation commands: list, read, create, copy, edit, reorder, select and remove
/// installations, their folders, icons and server lists.
command::CommandTable installations_commands();

}  // namespace fernwick::installations::commands
