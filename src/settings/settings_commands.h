#pragma once

#include "command/command.h"

namespace fernwick::settings {

/// get_common_config, save_common_config and check_proxy_connection.
command::CommandTable settings_commands();

}  // namespace fernwick::settings
