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
  // Any place that frees is the one an admission waits for.
  if (limits_->leaving_ > 0) {
    --limits_->leaving_;
    if (limits_->room_) limits_->room_();
  }
}

ConnectionLimits::Waiting::Waiting(ConnectionLimits& limits, std::function<void()> evict,
                                   std::function<bool()> unread, Awaits awaits)
    : limits_(&limits),
      evict_(std::move(evict)),
      unread_(std::move(unread)),
      list_(limits_->list_of(awaits)) {
  const std::lock_guard lock(limits_->mutex_);
  listed_at_ = std::chrono::steady_clock::now();  // under the lock: the list stays in its order
  list_.push_back(*this);
  // While every older one has bytes to read or is just listed, the list stays over its cap a
  // moment. A head is evicted so only while the places are pressed.
  const bool capped = awaits == Awaits::kNextHead ||
                      (awaits == Awaits::kHead && limits_->open_ >= kPressedOpen);
  if (capped && list_.size() > kWaitingLimit) limits_->evict_oldest(list_, this);
}

bool ConnectionLimits::Waiting::release() {
  // Once released it is in no list, and nothing but its owner looks at it: no lock to take again
  // (the destructor releases whatever the connection has released already).
  if (!std::exchange(released_, true)) {
    const std::lock_guard lock(limits_->mutex_);
    if (listed_) {
      list_.erase(list_.iterator_to(*this));
      listed_ = false;
    }
  }
  return state_.load() != State::kEvicted;
}

bool ConnectionLimits::Waiting::begin_read() {
  State waiting = State::kWaiting;
  return state_.compare_exchange_strong(waiting, State::kReading);
}

void ConnectionLimits::Waiting::end_read() { state_.store(State::kWaiting); }

void ConnectionLimits::Waiting::end_read_ignoring_unread() {
  {
    const std::lock_guard lock(limits_->mutex_);
    unread_ = nullptr;
  }
  end_read();
}

// With the limits locked, so the owner cannot release or destroy this meanwhile.
bool ConnectionLimits::Waiting::try_evict() {
  State waiting = State::kWaiting;
  if (!state_.compare_exchange_strong(waiting, State::kEvicted)) return false;
  list_.erase(list_.iterator_to(*this));
  listed_ = false;
  if (evict_) std::exchange(evict_, nullptr)();
  return true;
}

bool ConnectionLimits::evict_oldest(boost::intrusive::list<Waiting>& list,
                                     const Waiting* spared) {
  const auto listed_before = std::chrono::steady_clock::now() - first_bytes_grace_;
  std::size_t looked_at = 0;
  for (Waiting& waiting : list) {
    if (&waiting == spared) continue;
    // Oldest first: the first one still in its grace leaves only younger ones behind it.
    if (looked_at++ == kEvictionLook || waiting.listed_at_ > listed_before) return false;
    // Evicted, it leaves the list: the loop ends before it would step past it.
    if (waiting.has_unread() || !waiting.try_evict()) continue;
    return true;
  }
  return false;
}

boost::intrusive::list<ConnectionLimits::Waiting>& ConnectionLimits::list_of(Awaits awaits) {
  switch (awaits) {
    case Awaits::kHead: return heads_;
    case Awaits::kNextHead: return next_heads_;
    case Awaits::kBody: return bodies_;
  }
  return heads_;
}

bool ConnectionLimits::make_room(bool shown) {
  if (evict_oldest(heads_)) return true;
  return shown && (evict_oldest(next_heads_) || evict_oldest(bodies_));
}

std::optional<ConnectionLimits::Open> ConnectionLimits::admit(bool shown) {
  const std::lock_guard lock(mutex_);
  if (open_ >= kOpenLimit) {
    if (leaving_ == 0 && make_room(shown)) ++leaving_;
    return std::nullopt;
  }
  ++open_;
  return Open(shared_from_this(), Open::Counted{});
}

bool ConnectionLimits::crowded() const {
  const std::lock_guard lock(mutex_);
  return open_ >= kOpenLimit || (open_ >= kPressedOpen && heads_.size() >= kWaitingLimit);
}

void ConnectionLimits::on_room(std::function<void()> room) {
  const std::lock_guard lock(mutex_);
  room_ = std::move(room);
}

void ConnectionLimits::relieve(const boost::system::error_code& accept_error) {
  if (!AcceptFailures::is_exhaustion(accept_error)) return;
  const std::lock_guard lock(mutex_);
  make_room(false);
}

std::size_t ConnectionLimits::open() const {
  const std::lock_guard lock(mutex_);
  return open_;
}

std::size_t ConnectionLimits::leaving() const {
  const std::lock_guard lock(mutex_);
  return leaving_;
}

std::size_t ConnectionLimits::waiting() const {
  const std::lock_guard lock(mutex_);
  return heads_.size();
}

}  // namespace fernwick::net::loopback
