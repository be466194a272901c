#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>

namespace fernwick::coop::state {

/// What a running co-op task shares with its handle: the task runs on `strand`, and a cancel
/// reaches its pending wait there and runs the task's own abort (an open socket closed at once).
struct TaskControl {
  explicit TaskControl(boost::asio::any_io_executor executor);

  /// Runs `abort` when the task is cancelled (at once when it already is). On the strand.
  void on_cancel(std::function<void()> abort);
  [[nodiscard]] bool cancelled() const { return cancelled_; }

  boost::asio::strand<boost::asio::any_io_executor> strand;
  boost::asio::cancellation_signal signal;

 private:
  friend class TaskHandle;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::function<void()> abort_;
};

/// The handle of one co-op task. Cancelling takes effect at the task's next suspension point;
/// dropping the handle leaves the task running.
class TaskHandle {
 public:
  using Body = std::function<boost::asio::awaitable<void>(std::shared_ptr<TaskControl>)>;

  /// Starts `body` on a strand of `executor`, never inside the caller: its first step runs
  /// after the caller's handler, so spawning under a lock is safe. Its failures are logged; a
  /// cancel is not one, and a task cancelled before its first step never runs.
  static TaskHandle spawn(boost::asio::any_io_executor executor, std::string name, Body body);

  /// A handle whose cancel only records that it was asked (for tests and fakes).
  static TaskHandle detached_for_test(boost::asio::any_io_executor executor);

  void cancel() const;
  [[nodiscard]] bool cancelled() const;

 private:
  explicit TaskHandle(std::shared_ptr<TaskControl> control) : control_(std::move(control)) {}
  std::shared_ptr<TaskControl> control_;
};

}  // namespace fernwick::coop::state
