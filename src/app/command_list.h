#pragma once

#include "command/command.h"

namespace fernwick::app {

/// Every command the launcher answers: the tables of all modules, joined. A module adds its
/// commands by returning them from one function and listing that function here.
command::CommandTable all_commands();

}  // namespace fernwick::app
