#pragma once

#include "command/command.h"

namespace fernwick::accounts {

/// The commands of the account list: read, select, add, rename, reorder and remove accounts.
command::CommandTable accounts_commands();

}  // namespace fernwick::accounts
