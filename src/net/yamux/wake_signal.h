#pragma once

#include <chrono>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace fernwick::net::yamux {

/// A wait that ended because its task was cancelled ends as operation_aborted.
inline void throw_if_cancelled(const boost::asio::cancellation_state& state) {
  if (state.cancelled() != boost::asio::cancellation_type::none) {
    throw boost::system::system_error(boost::asio::error::operation_aborted);
  }
}

/// Wakes every coroutine waiting on it. Waiters re-check their condition after waking; since
/// everything runs on one executor, nothing can slip in between a check and the wait.
class WakeSignal {
 public:
  explicit WakeSignal(const boost::asio::any_io_executor& executor) : timer_(executor) {
    timer_.expires_at(std::chrono::steady_clock::time_point::max());
  }

  /// Returns once notified; throws operation_aborted when the waiting task is cancelled.
  boost::asio::awaitable<void> wait() {
    boost::system::error_code ignored;
    co_await timer_.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    const auto state = co_await boost::asio::this_coro::cancellation_state;
    throw_if_cancelled(state);
  }

  void notify() { timer_.cancel(); }

 private:
  boost::asio::steady_timer timer_;
};

/// Lets one coroutine at a time through, as a connection that takes one write at a time needs.
class TakeTurns {
 public:
  explicit TakeTurns(const boost::asio::any_io_executor& executor) : free_(executor) {}

  boost::asio::awaitable<void> take() {
    while (busy_) co_await free_.wait();
    busy_ = true;
  }
  void give() {
    busy_ = false;
    free_.notify();
  }

 private:
  WakeSignal free_;
  bool busy_ = false;
};

/// Wakes one coroutine waiting on it, whichever thread notifies and whichever executor the
/// waiter runs on. A notification with nobody waiting is kept (at most one), so a waiter that
/// checked its condition under a lock and then waits cannot miss a change made in between; it
/// may wake once without a change and re-checks.
class CrossThreadSignal {
 public:
  explicit CrossThreadSignal(const boost::asio::any_io_executor& executor)
      : channel_(executor, 1) {}

  /// Returns once notified; throws operation_aborted when the waiting task is cancelled.
  boost::asio::awaitable<void> wait() {
    // A cancelled wait ends with an error, checked through the cancellation state below.
    boost::system::error_code ignored;
    co_await channel_.async_receive(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    const auto state = co_await boost::asio::this_coro::cancellation_state;
    throw_if_cancelled(state);
  }

  void notify() { channel_.try_send(boost::system::error_code()); }

 private:
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel_;
};

}  // namespace fernwick::net::yamux
