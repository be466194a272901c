#pragma once

#include "core/log.h"

namespace fernwick::installations::registry {

/// The log of the installations: their copies, folders, removal and service.
inline spdlog::logger& installation_log() { return log::logger("installation"); }

}  // namespace fernwick::installations::registry
