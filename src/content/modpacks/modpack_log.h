#pragma once

#include "core/log.h"

namespace fernwick::content::modpacks {

/// The log of the modpack commands: installs, updates, the lock file and unfinished operations.
inline spdlog::logger& modpack_log() { return log::logger("modification::commands::modpack"); }

}  // namespace fernwick::content::modpacks
