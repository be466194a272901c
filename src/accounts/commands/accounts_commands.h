#pragma once

#include "main/command/command.h"

namespace fernwick::accounts::commands {

/// The commands of the accounts area: the account list, the Microsoft sign-in address, the
/// skins and capes of Microsoft accounts, and the product account.
command::CommandTable accounts_commands();

}  // namespace fernwick::accounts::commands
