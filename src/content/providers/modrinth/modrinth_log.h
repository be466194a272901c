#pragma once

#include "core/log.h"

namespace fernwick::content::providers::modrinth {

/// The log of the Modrinth repository and its search.
inline spdlog::logger& modrinth_log() { return log::logger("modification::modrinth::repository"); }

}  // namespace fernwick::content::providers::modrinth
