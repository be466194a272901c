#pragma once

#include "command/command.h"

namespace fernwick::game::versions {

/// The version-list commands: get_minecraft_versions, get_minecraft_version,
/// get_minecraft_latest_version, get_modloader_support, get_forge_versions, get_optifine_versions,
/// get_neoforge_versions, get_fabric_versions and get_quilt_versions.
command::CommandTable versions_commands();

}  // namespace fernwick::game::versions
