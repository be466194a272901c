/*
 * Does the arithmetic of play time in milliseconds, with limits in place of wrap-around.
 * elapsed_millis() takes the distance between two clock readings, and add_played() adds it to a
 * total.
 */
#include "game/process/play_time.h"

#include <limits>

namespace fernwick::game::process {

serde::uint128 now_millis() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis < 0 ? 0 : static_cast<serde::uint128>(millis);
}

serde::uint128 elapsed_millis(serde::uint128 start, serde::uint128 end) {
  return end > start ? end - start : 0;
}

serde::uint128 add_played(serde::uint128 total, serde::uint128 elapsed) {
  // Comparing with the room left detects an overflow before the sum is formed.
  const serde::uint128 room = ~serde::uint128{0} - total;
  return elapsed > room ? ~serde::uint128{0} : total + elapsed;
}

std::int64_t add_played(std::int64_t total, serde::uint128 elapsed) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // kMax - total cannot overflow for a negative total only when computed this wide.
  const auto room = static_cast<serde::uint128>(static_cast<serde::int128>(kMax) - total);
  // For a total of -5 and 3 elapsed, room is kMax + 5 and the result is -2.
  return elapsed > room ? kMax
                        : static_cast<std::int64_t>(total + static_cast<serde::int128>(elapsed));
}

}  // namespace fernwick::game::process
