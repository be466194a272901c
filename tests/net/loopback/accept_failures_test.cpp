/*
 * Feeds accept errors with made-up times to the back-off, so nothing sleeps: the wait doubles up
 * to a ceiling until a success resets it, and logging is held to one entry per interval.
 */
#include "net/loopback/accept_failures.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

namespace fernwick::net::loopback {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(AcceptFailures, ALackOfHandlesWaitsLongerEachTimeAndLogsOncePerInterval) {
  AcceptFailures failures(seconds(10));
  const auto start = AcceptFailures::Clock::time_point{};
  const boost::system::error_code emfile = boost::asio::error::no_descriptors;

  auto first = failures.on_failure(emfile, start);
  EXPECT_EQ(first.wait, milliseconds(10));
  // Zero still means "log now", with nothing held back; an empty value means stay silent.
  EXPECT_EQ(first.log_with_suppressed, 0u);
  std::vector<long> waits;
  for (int i = 0; i < 8; ++i) {
    const auto decision = failures.on_failure(emfile, start + seconds(1));
    waits.push_back(decision.wait.count());
    EXPECT_FALSE(decision.log_with_suppressed);
  }
  // From 10 ms, six doublings reach 640 ms, where the wait stays.
  EXPECT_EQ(waits, (std::vector<long>{20, 40, 80, 160, 320, 640, 640, 640}));
  // More than 10 s after the entry at 0 s, so the eight silent failures are reported.
  EXPECT_EQ(failures.on_failure(emfile, start + seconds(11)).log_with_suppressed, 8u);

  failures.on_success();
  EXPECT_EQ(failures.on_failure(emfile, start + seconds(12)).wait, milliseconds(10));
  // A refused peer is no shortage: accept again at once.
  EXPECT_EQ(failures.on_failure(boost::asio::error::connection_aborted, start + seconds(12)).wait,
            milliseconds(0));
}

}  // namespace
}  // namespace fernwick::net::loopback
