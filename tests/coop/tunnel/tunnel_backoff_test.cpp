/*
 * Checks how the wait before the next tunnel attempt follows from the last wait and from how long
 * the attempt lasted.
 */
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
  // The limit is exclusive: after exactly 60 s the wait still doubles, one nanosecond more resets
  // it.
  EXPECT_EQ(next_tunnel_backoff(8s, 60s), 16s);
  EXPECT_EQ(next_tunnel_backoff(8s, 60s + 1ns), 1s);
}

}  // namespace
}  // namespace fernwick::coop::tunnel
