/*
 * Waits on cancel tokens while their sender trips, goes away or stays quiet. token.changed()
 * yields true for a cancel and false once the sender is destroyed, and block_on runs that wait to
 * its end on the test's thread.
 */
#include "cancellation/cancel_token.h"

#include <chrono>
#include <optional>
#include <thread>
#include <variant>

#include <gtest/gtest.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"

namespace fernwick::cancellation {
namespace {

using namespace boost::asio::experimental::awaitable_operators;

TEST(CancelTokenTest, WaitEndsWithACancelFromAnotherThread) {
  Runtime runtime(2);
  CancelSender sender;
  auto token = sender.token();
  std::thread canceller([&] { sender.trip(); });
  // Whether the cancel lands before or after the wait starts, the wait sees it.
  EXPECT_TRUE(runtime.block_on(token.changed()));
  canceller.join();
  EXPECT_TRUE(token.is_cancelled());
}

TEST(CancelTokenTest, EachCancelIsSeenOnceAndARepeatedCancelIsSeenAgain) {
  Runtime runtime(1);
  CancelSender sender;
  auto token = sender.token();
  // Tripped before the wait begins: the token remembers a change that it has not reported yet.
  sender.trip();
  EXPECT_TRUE(runtime.block_on(token.changed()));
  // The token is already cancelled, yet a second trip must count as a new change or this wait
  // would hang.
  sender.trip();
  EXPECT_TRUE(runtime.block_on(token.changed()));
  EXPECT_TRUE(token.is_cancelled());
}

TEST(CancelTokenTest, ClosingTheChannelEndsTheWaitWithoutACancel) {
  Runtime runtime(1);
  std::optional<CancelSender> sender;
  sender.emplace();
  auto token = sender->token();
  // The sender sits in an optional so that it can be destroyed here while the token lives on.
  std::thread closer([&] { sender.reset(); });
  EXPECT_FALSE(runtime.block_on(token.changed()));
  closer.join();
  EXPECT_TRUE(token.is_closed());
  EXPECT_FALSE(token.is_cancelled());
}

TEST(CancelTokenTest, WaitCanLoseARaceAndTheTokenStaysUsable) {
  Runtime runtime(1);
  CancelSender sender;
  auto token = sender.token();
  auto race = [&]() -> asio::awaitable<std::size_t> {
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(0));
    // The timer wins; the wait must be withdrawn or this never completes.
    auto winner = co_await (token.changed() || timer.async_wait(asio::use_awaitable));
    co_return winner.index();
  };
  // Index 1 is the second operand, the timer.
  EXPECT_EQ(runtime.block_on(race()), 1u);
  // A wait that lost the race must not use up the next cancel.
  sender.trip();
  EXPECT_TRUE(runtime.block_on(token.changed()));
}

}  // namespace
}  // namespace fernwick::cancellation
