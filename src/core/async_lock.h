#pragma once

#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "core/unbound_executor.h"

namespace fernwick {

/// A mutex for coroutines: a waiting task suspends instead of blocking its thread, so it may be
/// held across a request. Safe to use from any thread. It is bound to no runtime: a lock kept by
/// a long-lived object stays usable after the io_context of the task that made it is gone (a
/// channel of that context would then be freed memory), and waiters resume on their own
/// executors.
class AsyncLock {
 public:
  AsyncLock() : slot_(unbound_executor(), 1) {}

  /// Releases the lock when it goes.
  class Guard {
   public:
    explicit Guard(AsyncLock& lock) : lock_(&lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_ != nullptr) lock_->unlock();
    }

   private:
    AsyncLock* lock_;
  };

  /// The lock when nobody holds it; nothing (at once) when somebody does.
  std::optional<Guard> try_lock() {
    if (!slot_.try_send(boost::system::error_code{})) return std::nullopt;
    return Guard(*this);
  }

  boost::asio::awaitable<Guard> lock() {
    const boost::system::error_code no_error;
    co_await slot_.async_send(no_error, boost::asio::use_awaitable);
    co_return Guard(*this);
  }

 private:
  void unlock() {
    slot_.try_receive([](boost::system::error_code) {});
  }

  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> slot_;
};

}  // namespace fernwick
