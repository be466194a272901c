#pragma once

#include "command/command.h"

namespace fernwick::import {

/// detect_launchers, scan_launcher_instances, import_launcher_instances, import_modpack_archive.
command::CommandTable import_commands();

}  // namespace fernwick::import
