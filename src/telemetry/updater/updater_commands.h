#pragma once

#include "command/command.h"

namespace fernwick::telemetry::updater {

/// check_for_update, download_and_install_update and get_launcher_releases.
command::CommandTable updater_commands();

}  // namespace fernwick::telemetry::updater
