/*
 * Runs nested tasks on a fixed set of threads sharing one queue. Workers take the oldest task,
 * while a thread waiting for its group takes the newest and runs it itself. A group counts its
 * unfinished tasks and keeps the first exception until wait() hands it over.
 */
#include "core/fork_join.h"
#include "core/usable_cores.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace fernwick {

ForkJoinPool::ForkJoinPool(unsigned threads) {
  if (threads == 0) threads = usable_cores();
  workers_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ForkJoinPool::~ForkJoinPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

ForkJoinPool& ForkJoinPool::shared() {
  static ForkJoinPool pool;
  return pool;
}

void ForkJoinPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool ForkJoinPool::run_one() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    // Newest first: a helper takes the deepest work, which keeps nested helping shallow.
    task = std::move(queue_.back());
    queue_.pop_back();
  }
  task();
  return true;
}

void ForkJoinPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end a worker: it leaves only once the queue is empty, so tasks
      // queued before the destructor still run.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

TaskGroup::~TaskGroup() { wait_quietly(); }

void TaskGroup::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // Counted before the task is queued; otherwise it could finish first and take the count below
    // zero.
    ++pending_;
  }
  pool_.submit([this, task = std::move(task)] {
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    finish(failure);
  });
}

void TaskGroup::finish(std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  if (failure && !failure_) failure_ = failure;
  // Notified under the lock, because a waiter that sees zero may destroy the group as soon as it
  // gets the mutex.
  if (--pending_ == 0) done_.notify_all();
}

void TaskGroup::wait_quietly() noexcept {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (pending_ == 0) return;
    }
    if (pool_.run_one()) continue;
    // Our remaining tasks are running elsewhere; a short sleep lets us pick up tasks they
    // queue meanwhile instead of waiting idle for the whole subtree.
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, std::chrono::milliseconds(2), [this] { return pending_ == 0; });
  }
}

void TaskGroup::wait() {
  wait_quietly();
  std::lock_guard lock(mutex_);
  // Taken out as it is thrown, so a later wait() does not throw it again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace fernwick
