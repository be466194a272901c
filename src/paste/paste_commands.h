#pragma once

#include "command/command.h"

namespace fernwick::paste {

/// upload_logs_to_pastebin.
command::CommandTable paste_commands();

}  // namespace fernwick::paste
