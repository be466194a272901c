#pragma once

#include "command/command.h"

namespace fernwick::content::modpacks {

/// install_modpack, get_modpack_versions, plan_modpack_update, apply_modpack_update,
/// reinstall_modpack, unlink_modpack and the update checks of mods, resource packs and shaders.
command::CommandTable modpack_commands();

}  // namespace fernwick::content::modpacks
