#include "core/keyed_lock.h"

#include <map>
#include <memory>
#include <mutex>

namespace fernwick {

boost::asio::awaitable<AsyncLock::Guard> lock_keyed(std::string key) {
  static auto& mutex = *new std::mutex;
  static auto& locks = *new std::map<std::string, std::shared_ptr<AsyncLock>>;
  std::shared_ptr<AsyncLock> lock;
  {
    std::lock_guard hold(mutex);
    auto& slot = locks[key];
    if (!slot) slot = std::make_shared<AsyncLock>();
    lock = slot;
  }
  auto locking = lock->lock();
  co_return co_await std::move(locking);
}

}  // namespace fernwick
