#pragma once

#include "command/command.h"

namespace fernwick::accounts::microsoft {

/// The sign-in address and the skin and cape commands of Microsoft accounts.
command::CommandTable microsoft_commands();

}  // namespace fernwick::accounts::microsoft
