/*
 * Checks that emits from several threads all arrive and that a waiting test wakes for the event it
 * names.
 */
#include "support/event_recorder.h"

#include <thread>

#include <gtest/gtest.h>

namespace fernwick::test {
namespace {

TEST(EventRecorder, KeepsEventsFromManyThreadsInOrderPerThread) {
  EventRecorder recorder;
  EventSink& sink = recorder;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&sink, t] {
      for (int i = 0; i < 100; ++i) {
        sink.emit("thread:" + std::to_string(t), "{\"i\":" + std::to_string(i) + "}");
      }
    });
  }
  // Destroying the jthreads joins them, so all 400 emits are done before anything is counted.
  threads.clear();

  EXPECT_EQ(recorder.events().size(), 400u);
  for (int t = 0; t < 4; ++t) {
    auto payloads = recorder.payloads("thread:" + std::to_string(t));
    ASSERT_EQ(payloads.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(payloads[i]["i"], i);
  }
  recorder.clear();
  EXPECT_EQ(recorder.count("thread:0"), 0u);
}

TEST(EventRecorder, WaitsForEventsOfBackgroundWork) {
  EventRecorder recorder;
  std::jthread worker([&] {
    // This event may wake the waiter, but the count for "done" is still 0 then, so the wait goes
    // on.
    recorder.emit("other", "null");
    recorder.emit("done", "\"yes\"");
  });
  ASSERT_TRUE(recorder.wait_for("done"));
  EXPECT_EQ(recorder.payloads("done").at(0), "yes");
  EXPECT_FALSE(recorder.wait_for("never", 1, std::chrono::milliseconds(10)));
}

}  // namespace
}  // namespace fernwick::test
