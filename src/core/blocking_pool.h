#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace fernwick {

/// Threads for blocking work that come and go with the work: a thread starts when a task
/// finds none idle (up to `max_threads`), and one left idle for `keep_alive` ends. A launcher
/// that only starts and waits keeps a handful instead of a full set it never uses.
class BlockingPool {
 public:
  using Task = std::move_only_function<void()>;

  BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive);
  /// Never called for the process's pool (a stuck task must not hang the exit); a pool of a
  /// test waits here until its threads have ended.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  /// Queues `task`; it runs on an idle thread, a new one, or the first to finish its task. A
  /// task must not throw.
  void post(Task task);

  /// Threads running now, idle ones included.
  std::size_t thread_count() const;
  /// Threads waiting for work now.
  std::size_t idle_count() const;

 private:
  void work();

  const std::size_t max_threads_;
  const std::chrono::milliseconds keep_alive_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::deque<Task> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace fernwick
