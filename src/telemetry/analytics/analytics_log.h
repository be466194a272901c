#pragma once

#include "core/log.h"

namespace fernwick::telemetry::analytics {

/// The log of the analytics events and their socket.
inline spdlog::logger& analytics_log() { return log::logger("analytics"); }

}  // namespace fernwick::telemetry::analytics
