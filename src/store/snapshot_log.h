#pragma once

#include "core/log.h"

namespace fernwick::store {

/// The log of the snapshots: their list, their restore and its journal.
inline spdlog::logger& snapshot_log() { return log::logger("installation::snapshot"); }

}  // namespace fernwick::store
