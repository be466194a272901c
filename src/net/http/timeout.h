#pragma once

#include <chrono>
#include <cstdint>

namespace fernwick::net::http {

/// A configured time-out in seconds. One longer than the clock can count is no limit at all
/// (nanoseconds::max()), rather than a number that wraps round to a tiny or negative one.
std::chrono::nanoseconds timeout_of_seconds(std::uint64_t seconds);

/// The limit of one transfer for a time-out: at least 1 ms, and 0 (none) when now + timeout
/// would overflow the clock.
std::chrono::milliseconds transfer_limit(std::chrono::nanoseconds timeout);

/// The configured request time-out as the limit of one transfer, for requests sent without the
/// request layer (the proxy check, the paste upload).
std::chrono::milliseconds request_transfer_limit();

}  // namespace fernwick::net::http
