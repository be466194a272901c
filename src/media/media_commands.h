#pragma once

#include "command/command.h"

namespace fernwick::media {

/// The background media commands (add, list, get, select, delete, clear, open the folder) and
/// the addresses of the two animations on the video server.
command::CommandTable media_commands();

}  // namespace fernwick::media
