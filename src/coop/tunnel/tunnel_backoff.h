#pragma once

#include <chrono>

namespace fernwick::coop::tunnel {

inline constexpr std::chrono::nanoseconds kFirstBackoff = std::chrono::seconds(1);
inline constexpr std::chrono::nanoseconds kLongestBackoff = std::chrono::seconds(30);
/// An attempt that lasted longer than this starts the back-off over.
inline constexpr std::chrono::nanoseconds kLongAttempt = std::chrono::seconds(60);

/// The back-off after an attempt: back to the first after a long one, else doubled up to 30 s.
std::chrono::nanoseconds next_tunnel_backoff(std::chrono::nanoseconds backoff,
                                             std::chrono::nanoseconds attempt_length);

}  // namespace fernwick::coop::tunnel
