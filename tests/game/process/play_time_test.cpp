/*
 * Checks that play time arithmetic stops at its limits: a clock that went backwards gives 0, and a
 * sum too large stays at the maximum.
 */
#include "game/process/play_time.h"

#include <limits>

#include <gtest/gtest.h>

namespace fernwick::game::process {
namespace {

TEST(PlayTimeTest, NeverNegativeAndNeverWraps) {
  EXPECT_EQ(elapsed_millis(1000, 121000), serde::uint128{120000});
  EXPECT_EQ(elapsed_millis(5000, 1000), serde::uint128{0});
  // Inverting zero sets all 128 bits, giving the largest value.
  const serde::uint128 max128 = ~serde::uint128{0};
  EXPECT_EQ(add_played(max128 - 5, serde::uint128{10}), max128);
  EXPECT_EQ(add_played(serde::uint128{7}, serde::uint128{3}), serde::uint128{10});
  constexpr auto max64 = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(add_played(std::int64_t{7}, serde::uint128{3}), 10);
  EXPECT_EQ(add_played(max64 - 1, serde::uint128{10}), max64);
  // A negative stored total is added as it is: -5 and 10 give 5.
  EXPECT_EQ(add_played(std::int64_t{-5}, serde::uint128{10}), 5);
  EXPECT_GT(now_millis(), serde::uint128{1'600'000'000'000});
}

}  // namespace
}  // namespace fernwick::game::process
