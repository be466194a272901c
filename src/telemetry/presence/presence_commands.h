#pragma once

#include "command/command.h"

namespace fernwick::telemetry::presence {

/// discord_set_activity.
command::CommandTable presence_commands();

}  // namespace fernwick::telemetry::presence
