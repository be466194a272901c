#pragma once

#include "core/log.h"

namespace fernwick::game::versions {

/// The log of the version list: its load and its refresh.
inline spdlog::logger& version_list_log() { return log::logger("api::version_list_repository"); }

}  // namespace fernwick::game::versions
