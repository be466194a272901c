#pragma once

#include <span>
#include <string_view>

#include "command/command.h"

namespace fernwick::app {

/// One area's command table and the folder that owns it (its group in command_groups()).
struct AreaCommands {
  std::string_view folder;
  command::CommandTable (*table)();
};

/// The command table of every area, in start-up order of the areas. An area adds its commands
/// by returning them from its `<area>_commands()` and listing that function here.
std::span<const AreaCommands> area_commands();

/// Every command the launcher answers: the tables of all areas, joined.
command::CommandTable all_commands();

}  // namespace fernwick::app
