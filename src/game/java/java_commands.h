#pragma once

#include "command/command.h"

namespace fernwick::game::java {

/// scan_java_installations, check_java_path, get_common_java, and the host facts the page
/// shows beside them: get_host_info, get_available_ram, open_game_path.
command::CommandTable java_commands();

}  // namespace fernwick::game::java
