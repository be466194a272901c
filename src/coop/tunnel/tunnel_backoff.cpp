#include "coop/tunnel/tunnel_backoff.h"

#include <algorithm>

namespace fernwick::coop::tunnel {

std::chrono::nanoseconds next_tunnel_backoff(std::chrono::nanoseconds backoff,
                                             std::chrono::nanoseconds attempt_length) {
  if (attempt_length > kLongAttempt) return kFirstBackoff;
  return std::min(backoff * 2, kLongestBackoff);
}

std::chrono::milliseconds reconnect_jitter(std::chrono::system_clock::time_point now) {
  const auto since_epoch = now.time_since_epoch();
  if (since_epoch.count() < 0) return std::chrono::milliseconds(0);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return std::chrono::milliseconds((millis % 1000) % 400);
}

}  // namespace fernwick::coop::tunnel
