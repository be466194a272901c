/*
 * Computes the next reconnect wait without keeping any state.
 */
#include "coop/tunnel/tunnel_backoff.h"

#include <algorithm>

namespace fernwick::coop::tunnel {

std::chrono::nanoseconds next_tunnel_backoff(std::chrono::nanoseconds backoff,
                                             std::chrono::nanoseconds attempt_length) {
  if (attempt_length > kLongAttempt) return kFirstBackoff;
  // 16 s doubles to 32 s and is cut to 30 s.
  return std::min(backoff * 2, kLongestBackoff);
}

}  // namespace fernwick::coop::tunnel
