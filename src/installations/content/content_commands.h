#pragma once

#include "command/command.h"
#include "installations/content/content_folders.h"

namespace fernwick::installations::content {

/// The list, toggle, delete, add, reveal, watch, icon and mods-folder commands of the page.
command::CommandTable content_commands();

}  // namespace fernwick::installations::content
