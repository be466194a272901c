#pragma once

#include "command/command.h"

namespace fernwick::content::modpacks {

/// install_modpack.
command::CommandTable modpack_commands();

}  // namespace fernwick::content::modpacks
