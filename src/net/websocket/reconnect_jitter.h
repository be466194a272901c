#pragma once

#include <chrono>

namespace fernwick::net::websocket {

/// The pause added to a websocket's reconnect back-off, so that clients cut off together do not
/// come back together: 0 to 399 ms from the wall clock's milliseconds within the second, 0 before
/// 1970.
std::chrono::milliseconds reconnect_jitter(std::chrono::system_clock::time_point now);

}  // namespace fernwick::net::websocket
