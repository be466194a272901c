#pragma once

#include "main/command/command.h"

namespace fernwick::config {

/// The settings and storage commands: get_common_config, save_common_config,
/// get_storage_info, get_cache_info and clear_cache.
command::CommandTable config_commands();

}  // namespace fernwick::config
