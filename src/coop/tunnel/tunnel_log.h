#pragma once

#include "core/log.h"

namespace fernwick::coop::tunnel {

/// The log of the tunnel sessions and their sockets.
inline spdlog::logger& tunnel_log() { return log::logger("coop::tunnel"); }

}  // namespace fernwick::coop::tunnel
