#include "net/loopback/connection_limits.h"

#include <utility>

#include "net/loopback/accept_failures.h"

namespace fernwick::net::loopback {

ConnectionLimits::Waiting::Waiting(ConnectionLimits& limits, std::function<void()> evict)
    : limits_(limits), evict_(std::move(evict)) {
  slot_ = limits_.waiting_.insert(limits_.waiting_.end(), this);
  if (limits_.waiting_.size() > kWaitingLimit) limits_.evict_oldest();
}

void ConnectionLimits::Waiting::release() {
  if (!listed_) return;
  limits_.waiting_.erase(slot_);
  listed_ = false;
}

void ConnectionLimits::Waiting::evict() {
  release();
  if (evict_) std::exchange(evict_, nullptr)();
}

void ConnectionLimits::evict_oldest() {
  if (!waiting_.empty()) waiting_.front()->evict();
}

bool ConnectionLimits::admit() {
  if (open_ < kOpenLimit) return true;
  if (waiting_.empty()) return false;
  evict_oldest();
  return true;
}

void ConnectionLimits::relieve(const boost::system::error_code& accept_error) {
  if (AcceptFailures::is_exhaustion(accept_error)) evict_oldest();
}

}  // namespace fernwick::net::loopback
