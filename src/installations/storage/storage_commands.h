#pragma once

#include "command/command.h"

namespace fernwick::installations::storage {

/// get_storage_info, get_cache_info and clear_cache.
command::CommandTable storage_commands();

}  // namespace fernwick::installations::storage
