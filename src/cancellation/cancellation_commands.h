#pragma once

#include "command/command.h"

namespace fernwick::cancellation {

/// cancel_download and cancel_import.
command::CommandTable cancellation_commands();

}  // namespace fernwick::cancellation
