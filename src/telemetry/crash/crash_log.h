#pragma once

#include "core/log.h"

namespace fernwick::telemetry::crash {

/// The log of the crash reporter and the envelopes it sends.
inline spdlog::logger& crash_log() { return log::logger("telemetry::crash"); }

}  // namespace fernwick::telemetry::crash
