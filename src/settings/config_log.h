#pragma once

#include "core/log.h"
#include "settings/settings_file.h"

namespace fernwick::settings {

/// The log of the settings files: settings.json and the common config file.
inline spdlog::logger& config_log() { return log::logger(kConfigLog); }

}  // namespace fernwick::settings
