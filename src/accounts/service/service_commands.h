#pragma once

#include "command/command.h"

namespace fernwick::accounts::service {

/// The commands of the product account: its view, the browser sign-in and the sign-out.
command::CommandTable service_commands();

}  // namespace fernwick::accounts::service
