/*
 * Checks that reconnect_jitter derives its delay from the time point passed in, so fixed times
 * give exact results.
 */
#include "net/websocket/reconnect_jitter.h"

#include <gtest/gtest.h>

namespace fernwick::net::websocket {
namespace {

using namespace std::chrono_literals;

TEST(ReconnectJitter, IsTheClocksMillisecondsModulo400) {
  using Clock = std::chrono::system_clock;
  const auto at = [](std::chrono::milliseconds since_epoch) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since_epoch));
  };
  // 1'700'000'000'000 is a multiple of 400, so only the last three digits count: 400 wraps to 0
  // and 750 leaves 350.
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'123ms)), 123ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'234ms)), 234ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'399ms)), 399ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'400ms)), 0ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'750ms)), 350ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'999ms)), 199ms);
  // Before the epoch the result is 0, where `%` alone would give -5.
  EXPECT_EQ(reconnect_jitter(at(-5ms)), 0ms);
}

}  // namespace
}  // namespace fernwick::net::websocket
