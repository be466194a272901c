#include "coop/tunnel/tunnel_backoff.h"

#include <vector>

#include <gtest/gtest.h>

namespace fernwick::coop::tunnel {
namespace {

using namespace std::chrono_literals;

TEST(TunnelBackoffTest, DoublesUpTo30SecondsAndStartsOverAfterALongAttempt) {
  std::chrono::nanoseconds backoff = kFirstBackoff;
  std::vector<std::chrono::nanoseconds> waits;
  for (int i = 0; i < 6; ++i) {
    backoff = next_tunnel_backoff(backoff, 100ms);
    waits.push_back(backoff);
  }
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{2s, 4s, 8s, 16s, 30s, 30s}));
  EXPECT_EQ(next_tunnel_backoff(30s, 61s), 1s);
  EXPECT_EQ(next_tunnel_backoff(8s, 60s), 16s);
  EXPECT_EQ(next_tunnel_backoff(8s, 60s + 1ns), 1s);
}

TEST(TunnelBackoffTest, JitterIsTheClocksMillisecondsModulo400) {
  using Clock = std::chrono::system_clock;
  const auto at = [](std::chrono::milliseconds since_epoch) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since_epoch));
  };
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'234ms)), 234ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'399ms)), 399ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'400ms)), 0ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'750ms)), 350ms);
  EXPECT_EQ(reconnect_jitter(at(1'700'000'000'999ms)), 199ms);
  EXPECT_EQ(reconnect_jitter(at(-5ms)), 0ms);
}

}  // namespace
}  // namespace fernwick::coop::tunnel
