#pragma once

#include <chrono>
#include <cstdint>

#include "serde/number.h"

namespace fernwick::game::process {

/// Milliseconds since 1970-01-01 UTC by the system clock; 0 for a clock set before that.
serde::uint128 now_millis();

/// The time a run took; 0 when the clock was set back during it.
serde::uint128 elapsed_millis(serde::uint128 start, serde::uint128 end);

/// An installation's total with `elapsed` added, held at the largest value instead of wrapping.
serde::uint128 add_played(serde::uint128 total, serde::uint128 elapsed);
/// An account's total with `elapsed` added, held at the largest value instead of wrapping.
std::int64_t add_played(std::int64_t total, serde::uint128 elapsed);

}  // namespace fernwick::game::process
