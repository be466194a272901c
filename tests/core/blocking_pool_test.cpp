#include "core/blocking_pool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "support/wait_until.h"

namespace fernwick {
namespace {

using namespace std::chrono_literals;

// Holds the tasks that wait on it until it is opened.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    opened_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  int waiting_ = 0;
  bool open_ = false;
};

// Tasks that block side by side each get a thread, up to the limit; the rest wait their turn
// and all run. Threads left idle end, and later work starts them again.
TEST(BlockingPool, ThreadsComeWithTheWorkAndGoWhenIdle) {
  BlockingPool pool(3, 100ms);
  EXPECT_EQ(pool.thread_count(), 0u);
  Gate gate;
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i)
    pool.post([&] {
      gate.wait();
      ++done;
    });
  ASSERT_TRUE(test::wait_until([&] { return gate.waiting() == 3; }));
  EXPECT_EQ(pool.thread_count(), 3u);
  gate.open();
  ASSERT_TRUE(test::wait_until([&] { return done == 5; }));
  ASSERT_TRUE(test::wait_until([&] { return pool.thread_count() == 0; }));

  pool.post([&] { ++done; });
  ASSERT_TRUE(test::wait_until([&] { return done == 6; }));
  EXPECT_EQ(pool.thread_count(), 1u);
}

// One task after another finds the idle thread of the one before: no new thread each time.
TEST(BlockingPool, AnIdleThreadTakesTheNextTask) {
  BlockingPool pool(8, 10s);
  for (int i = 1; i <= 20; ++i) {
    std::atomic<bool> ran{false};
    pool.post([&] { ran = true; });
    ASSERT_TRUE(test::wait_until([&] { return ran && pool.idle_count() == 1; }));
  }
  EXPECT_EQ(pool.thread_count(), 1u);
}

}  // namespace
}  // namespace fernwick
