#pragma once

#include "command/command.h"

namespace fernwick::fonts {

/// get_installed_font_families.
command::CommandTable fonts_commands();

}  // namespace fernwick::fonts
