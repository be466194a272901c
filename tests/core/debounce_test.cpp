#include "core/debounce.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/steady_timer.hpp>

#include "core/runtime.h"
#include "support/wait_until.h"

namespace fernwick {
namespace {

using namespace std::chrono_literals;

constexpr auto kDelay = 20ms;

// Waits on the runtime until every timer started before has come due and run.
void let_due_timers_run(Runtime& runtime) {
  runtime.block_on([]() -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, 5 * kDelay);
    co_await timer.async_wait(asio::use_awaitable);
  }());
}

TEST(Debounce, ABurstOfTriggersFromManyThreadsRunsTheActionOnce) {
  Runtime runtime(2);
  std::atomic<int> runs = 0;
  auto debounce = Debounce::create(runtime.executor(), kDelay, [&] { ++runs; });
  std::vector<std::thread> triggers;
  for (int i = 0; i < 4; ++i) {
    triggers.emplace_back([&] {
      for (int j = 0; j < 50; ++j) debounce->trigger();
    });
  }
  for (auto& thread : triggers) thread.join();
  ASSERT_TRUE(test::wait_until([&] { return runs == 1; }));
  let_due_timers_run(runtime);
  EXPECT_EQ(runs, 1);

  // The next burst runs it again.
  debounce->trigger();
  ASSERT_TRUE(test::wait_until([&] { return runs == 2; }));
}

TEST(Debounce, AStoppedDebounceNeverRunsItsPendingAction) {
  Runtime runtime(1);
  std::atomic<int> runs = 0;
  auto debounce = Debounce::create(runtime.executor(), kDelay, [&] { ++runs; });
  debounce->trigger();
  debounce->stop();
  debounce->trigger();
  let_due_timers_run(runtime);
  EXPECT_EQ(runs, 0);
}

// A runtime that stops abandons a pending action instead of waiting for it, and a thread that
// outlives the runtime (a folder watcher's during the process's exit) may still trigger: nothing
// reaches the destroyed context.
TEST(Debounce, TriggersAroundAndAfterTheRuntimesEndRunNothing) {
  std::atomic<int> runs = 0;
  std::optional<Runtime> runtime(std::in_place, 1);
  auto pending = Debounce::create(runtime->executor(), 10min, [&] { ++runs; });
  auto idle = Debounce::create(runtime->executor(), kDelay, [&] { ++runs; });
  pending->trigger();
  runtime.reset();
  pending->trigger();
  idle->trigger();
  idle->stop();
  pending->stop();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace fernwick
