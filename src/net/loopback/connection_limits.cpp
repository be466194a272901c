#include "net/loopback/connection_limits.h"

#include <utility>

#include "net/loopback/accept_failures.h"

namespace fernwick::net::loopback {

ConnectionLimits::Open::Open(std::shared_ptr<ConnectionLimits> limits)
    : limits_(std::move(limits)) {
  const std::lock_guard lock(limits_->mutex_);
  ++limits_->open_;
}

ConnectionLimits::Open::~Open() {
  if (limits_ == nullptr) return;
  const std::lock_guard lock(limits_->mutex_);
  --limits_->open_;
}

ConnectionLimits::Waiting::Waiting(std::shared_ptr<ConnectionLimits> limits,
                                   std::function<void()> evict)
    : limits_(std::move(limits)), evict_(std::move(evict)) {
  const std::lock_guard lock(limits_->mutex_);
  slot_ = limits_->waiting_.insert(limits_->waiting_.end(), this);
  if (limits_->waiting_.size() > kWaitingLimit) limits_->evict_oldest();
}

bool ConnectionLimits::Waiting::release() {
  const std::lock_guard lock(limits_->mutex_);
  if (listed_) {
    limits_->waiting_.erase(slot_);
    listed_ = false;
  }
  return !evicted_;
}

// With the limits locked, so the owner cannot release or destroy this meanwhile.
void ConnectionLimits::Waiting::evict() {
  limits_->waiting_.erase(slot_);
  listed_ = false;
  evicted_ = true;
  if (evict_) std::exchange(evict_, nullptr)();
}

void ConnectionLimits::evict_oldest() {
  if (!waiting_.empty()) waiting_.front()->evict();
}

std::optional<ConnectionLimits::Open> ConnectionLimits::admit() {
  const std::lock_guard lock(mutex_);
  if (open_ >= kOpenLimit) {
    if (waiting_.empty()) return std::nullopt;
    evict_oldest();
  }
  ++open_;
  return Open(shared_from_this(), Open::Counted{});
}

void ConnectionLimits::relieve(const boost::system::error_code& accept_error) {
  if (!AcceptFailures::is_exhaustion(accept_error)) return;
  const std::lock_guard lock(mutex_);
  evict_oldest();
}

std::size_t ConnectionLimits::open() const {
  const std::lock_guard lock(mutex_);
  return open_;
}

std::size_t ConnectionLimits::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size();
}

}  // namespace fernwick::net::loopback
