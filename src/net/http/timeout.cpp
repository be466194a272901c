/*
 * Turns configured seconds into a per-transfer limit in milliseconds, where 0 means no limit.
 */
#include "net/http/timeout.h"

#include <algorithm>

#include "net/http/shared_client.h"

namespace fernwick::net::http {

std::chrono::nanoseconds timeout_of_seconds(std::uint64_t seconds) {
  constexpr auto kLongest =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max());
  // Compared in seconds, before the conversion to nanoseconds could overflow; the bound is
  // 9223372036.
  if (seconds >= static_cast<std::uint64_t>(kLongest.count()))
    return std::chrono::nanoseconds::max();
  return std::chrono::seconds(seconds);
}

std::chrono::milliseconds transfer_limit(std::chrono::nanoseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now().time_since_epoch();
  // Subtracting keeps the check itself from overflowing.
  if (timeout > Clock::duration::max() - now) return std::chrono::milliseconds(0);
  auto millis = std::chrono::ceil<std::chrono::milliseconds>(timeout);
  // Rounding up turns 1.5 ms into 2; a zero time-out becomes 1, since 0 would lift the limit.
  return std::max(millis, std::chrono::milliseconds(1));
}

std::chrono::milliseconds request_transfer_limit() {
  return transfer_limit(timeout_of_seconds(request_timeout_secs()));
}

}  // namespace fernwick::net::http
