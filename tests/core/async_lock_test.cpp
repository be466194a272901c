/*
 * Checks that waiting coroutines get the lock in turn without extra threads, and that the lock
 * stays usable after the runtime that first used it is destroyed. Both tests record an id before
 * and after a suspension inside the lock, so overlapping holders would break up the pairs.
 */
#include "core/async_lock.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/runtime.h"

namespace fernwick {
namespace {

// Linux lists one directory entry here for each thread of the process.
std::ptrdiff_t threads_of_this_process() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

asio::awaitable<void> hold(AsyncLock& lock, std::vector<int>& order, int id) {
  const auto guard = co_await lock.lock();
  order.push_back(id);
  // Yields while the guard is held, giving the other coroutines a chance to run; without it, no
  // overlap could show on a single thread.
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  order.push_back(id);
}

TEST(AsyncLockTest, WaitersTakeTurnsAndNoThreadIsStartedForThem) {
  const auto before = threads_of_this_process();
  AsyncLock lock;
  std::vector<int> order;
  asio::io_context context;
  for (int id = 1; id <= 3; ++id) asio::co_spawn(context, hold(lock, order, id), asio::detached);
  context.run();
  EXPECT_EQ(order, (std::vector<int>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(threads_of_this_process(), before);
}

TEST(AsyncLockTest, OutlivesTheRuntimeOfItsFirstUser) {
  auto lock = std::make_unique<AsyncLock>();
  std::vector<int> order;
  {
    Runtime first(1);
    first.block_on(hold(*lock, order, 1));
  }
  Runtime second(1);
  second.block_on(hold(*lock, order, 2));
  // The lock is destroyed while the second runtime still exists.
  lock.reset();
  EXPECT_EQ(order, (std::vector<int>{1, 1, 2, 2}));
}

}  // namespace
}  // namespace fernwick
