/*
 * Maps operation ids to cancel channels behind one mutex; the free functions forward to the
 * process-wide instance, and the token given at registration later proves which entry an operation
 * may remove.
 */
#include "cancellation/cancellation_registry.h"

#include <optional>

namespace fernwick::cancellation {

CancelToken CancellationRegistry::register_operation(std::string id) {
  CancelSender sender;
  CancelToken token = sender.token();
  // Declared before the lock and so destroyed after it: the old channel closes once the mutex is
  // released, and nothing that closing sets off runs under the lock.
  std::optional<Entry> replaced;
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(id); it != entries_.end()) {
    // The old pair leaves the map here; its sender closes the old channel when `replaced`
    // goes out of scope.
    replaced.emplace(std::move(it->second));
    it->second = Entry{std::move(sender), token};
  } else {
    entries_.emplace(std::move(id), Entry{std::move(sender), token});
  }
  return token;
}

void CancellationRegistry::unregister_operation(std::string_view id, const CancelToken& token) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  // If A and then B register one id, A's late call finds B's token, the comparison fails and B
  // stays cancellable.
  if (it != entries_.end() && it->second.token == token) entries_.erase(it);
}

bool CancellationRegistry::has_active_operations() const {
  std::lock_guard lock(mutex_);
  return !entries_.empty();
}

void CancellationRegistry::cancel(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  // Tripped under the lock, so the sender cannot be replaced or erased meanwhile.
  if (it != entries_.end()) it->second.sender.trip();
}

CancelToken register_cancellation(std::string id) {
  return CANCELLATION_REGISTRY.get().register_operation(std::move(id));
}

void unregister_cancellation(std::string_view id, const CancelToken& token) {
  CANCELLATION_REGISTRY.get().unregister_operation(id, token);
}

bool has_active_operations() { return CANCELLATION_REGISTRY.get().has_active_operations(); }

void cancel_operation(std::string_view id) { CANCELLATION_REGISTRY.get().cancel(id); }

}  // namespace fernwick::cancellation
