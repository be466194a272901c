#pragma once

#include "core/log.h"

namespace fernwick::import::readers {

/// The log of the MultiMC instance reader and its components.
inline spdlog::logger& mmc_log() { return log::logger("installation::import::mmc"); }

}  // namespace fernwick::import::readers
