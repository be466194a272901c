#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fernwick {

/// A pool of worker threads for nested fork-join work (folder trees measured subfolder by
/// subfolder). A thread that waits for its group runs queued tasks meanwhile, so nested waits
/// never starve the pool whatever its size.
class ForkJoinPool {
 public:
  /// `threads` workers; 0 means one per logical processor.
  explicit ForkJoinPool(unsigned threads = 0);
  ~ForkJoinPool();
  ForkJoinPool(const ForkJoinPool&) = delete;
  ForkJoinPool& operator=(const ForkJoinPool&) = delete;

  /// Queues a task.
  void submit(std::function<void()> task);

  /// Runs one queued task on the calling thread; false when the queue was empty.
  bool run_one();

  /// The process-wide pool: storage measurements, the built-in icons of a first start.
  static ForkJoinPool& shared();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

/// Tasks spawned together and waited for together. The first exception of a task is rethrown
/// by wait(); the others still run to their end.
class TaskGroup {
 public:
  explicit TaskGroup(ForkJoinPool& pool) : pool_(pool) {}
  /// Waits for the tasks still running, so none outlives the data it refers to.
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void spawn(std::function<void()> task);

  /// Helps the pool until every spawned task has ended.
  void wait();

 private:
  void finish(std::exception_ptr failure);
  void wait_quietly() noexcept;

  ForkJoinPool& pool_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t pending_ = 0;
  std::exception_ptr failure_;
};

}  // namespace fernwick
