#pragma once

#include "command/frame.h"

namespace fernwick::coop::lobby {

/// The co-op lobby commands, on the process's co-op state.
command::CommandTable lobby_commands();

}  // namespace fernwick::coop::lobby
