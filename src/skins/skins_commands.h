#pragma once

#include "command/command.h"

namespace fernwick::skins {

/// The skin and cape commands: the skin service, textures and heads, the profile lookup and
/// the local skin library.
command::CommandTable skins_commands();

}  // namespace fernwick::skins
