#include "core/blocking_pool.h"

#include <thread>
#include <utility>

namespace fernwick {

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : max_threads_(max_threads == 0 ? 1 : max_threads), keep_alive_(keep_alive) {}

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  ended_.wait(lock, [this] { return threads_ == 0; });
}

void BlockingPool::post(Task task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  // Idle threads take the queued tasks one each; a task none of them will take gets a thread.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
  } else if (threads_ < max_threads_) {
    ++threads_;
    std::thread([this] { work(); }).detach();
  }
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

std::size_t BlockingPool::idle_count() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void BlockingPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken =
        wake_.wait_for(lock, keep_alive_, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (!woken || queue_.empty()) break;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // whatever the task held goes before the thread looks for more
    lock.lock();
  }
  --threads_;
  ended_.notify_all();
}

}  // namespace fernwick
