/*
 * Keeps one AsyncLock per key in a table that only grows; its mutex covers just the lookup, never
 * the wait for a key's lock.
 */
#include "core/keyed_lock.h"

#include <map>
#include <memory>
#include <mutex>

namespace fernwick {

namespace {

std::shared_ptr<AsyncLock> lock_of(std::string key) {
  static auto& mutex = *new std::mutex;
  static auto& locks = *new std::map<std::string, std::shared_ptr<AsyncLock>>;
  std::lock_guard hold(mutex);
  auto& slot = locks[std::move(key)];
  // A new key's slot starts null; filling it under the mutex gives concurrent first callers the
  // same lock.
  if (!slot) slot = std::make_shared<AsyncLock>();
  return slot;
}

}  // namespace

boost::asio::awaitable<AsyncLock::Guard> lock_keyed(std::string key) {
  const std::shared_ptr<AsyncLock> lock = lock_of(std::move(key));
  auto locking = lock->lock();
  co_return co_await std::move(locking);
}

std::optional<AsyncLock::Guard> try_lock_keyed(std::string key) {
  return lock_of(std::move(key))->try_lock();
}

}  // namespace fernwick
