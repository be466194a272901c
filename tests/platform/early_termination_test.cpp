#include "platform/early_termination.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>

namespace fernwick::platform {
namespace {

std::atomic<int> received{0};

// This test program, like the launcher, notes termination signals from its first instant.
TEST(EarlyTermination, ASignalBeforeTheHandlingIsNotedAndThenReachesIt) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    received = 0;
    EXPECT_FALSE(early_termination_requested());
    replay_early_termination();  // nothing noted: nothing sent
    ASSERT_EQ(::raise(signal_number), 0);
    EXPECT_TRUE(early_termination_requested());

    struct sigaction handling {};
    struct sigaction noting {};
    handling.sa_handler = [](int number) { received = number; };
    sigemptyset(&handling.sa_mask);
    ::sigaction(signal_number, &handling, &noting);
    EXPECT_EQ(received, 0);
    replay_early_termination();
    EXPECT_EQ(received, signal_number);
    EXPECT_FALSE(early_termination_requested());
    ::sigaction(signal_number, &noting, nullptr);
  }
}

}  // namespace
}  // namespace fernwick::platform
