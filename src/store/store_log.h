#pragma once

#include "core/log.h"

namespace fernwick::store {

/// The log of the content store: its folders, its index and the stores of an installation.
inline spdlog::logger& store_log() { return log::logger("content::store"); }

}  // namespace fernwick::store
