#pragma once

#include "command/command.h"

namespace fernwick::installations::registry {

/// The installation commands: list, read, create, copy, edit, reorder, select and remove
/// installations, their folders, icons and server lists.
command::CommandTable registry_commands();

}  // namespace fernwick::installations::registry
