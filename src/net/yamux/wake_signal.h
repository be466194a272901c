#pragma once

#include <chrono>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace fernwick::net::yamux {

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
    auto state = co_await boost::asio::this_coro::cancellation_state;
    if (state.cancelled() != boost::asio::cancellation_type::none) {
      throw boost::system::system_error(boost::asio::error::operation_aborted);
    }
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

}  // namespace fernwick::net::yamux
