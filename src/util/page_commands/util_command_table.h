#pragma once

#include "main/command/command.h"

namespace fernwick::util {

/// The commands of the utilities: background media, the page animations, installed font
/// families and the log upload.
command::CommandTable util_commands();

}  // namespace fernwick::util
