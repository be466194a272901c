/*
 * Carries a cancel from a CancelSender to the coroutines suspended in CancelToken::changed(),
 * through a channel both sides share. A wait leaves its completion in the channel; trip(), close()
 * or abort_wait() takes it out under the lock and calls it after unlocking. Whoever removes a
 * completion is the one to call it, so each wait ends once. Versions rather than the flag tell a
 * token whether a cancel is new to it.
 */
#include "cancellation/cancel_token.h"

#include <mutex>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace fernwick::cancellation {

namespace asio = boost::asio;

namespace detail {

bool CancelChannel::value() const {
  std::shared_lock lock(mutex_);
  return value_;
}

std::uint64_t CancelChannel::version() const {
  std::shared_lock lock(mutex_);
  return version_;
}

bool CancelChannel::closed() const {
  std::shared_lock lock(mutex_);
  return closed_;
}

// The caller must hold the lock exclusively. Clearing the list also retires the ids, so a later
// abort_wait() with one of them finds nothing.
std::vector<CancelChannel::Completion> CancelChannel::take_waiters() {
  std::vector<Completion> taken;
  for (auto& [id, complete] : waiters_) taken.push_back(std::move(complete));
  waiters_.clear();
  return taken;
}

void CancelChannel::trip() {
  std::vector<Completion> woken;
  {
    std::unique_lock lock(mutex_);
    value_ = true;
    ++version_;
    woken = take_waiters();
  }
  // Runs unlocked, since the mutex is not recursive and a completion that called back into the
  // channel would deadlock.
  for (auto& complete : woken) complete({}, true);
}

void CancelChannel::close() {
  std::vector<Completion> woken;
  {
    std::unique_lock lock(mutex_);
    closed_ = true;
    woken = take_waiters();
  }
  for (auto& complete : woken) complete({}, false);
}

// Checks and registers under one lock, so no trip can slip in between. At version 2, a caller that
// has seen 1 completes at once with true, while one that has seen 2 is kept. An unseen cancel
// still answers true on a closed channel.
std::uint64_t CancelChannel::wait(std::uint64_t seen, Completion complete) {
  bool changed = false;
  {
    std::unique_lock lock(mutex_);
    changed = version_ > seen;
    if (!changed && !closed_) {
      const auto id = next_waiter_++;
      waiters_.emplace_back(id, std::move(complete));
      return id;
    }
  }
  complete({}, changed);
  return 0;
}

void CancelChannel::abort_wait(std::uint64_t id) {
  Completion aborted;
  {
    std::unique_lock lock(mutex_);
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
      if (it->first == id) {
        aborted = std::move(it->second);
        waiters_.erase(it);
        break;
      }
    }
  }
  // Empty when a trip or close took the waiter first.
  if (aborted) aborted(asio::error::operation_aborted, false);
}

}  // namespace detail

namespace {

/// Keeps the awaiting coroutine's handler in the channel. Completions are always posted to the
/// waiter's own executor, so a cancel never runs a waiter inside the registry's lock.
template <class Handler>
void start_wait(const std::shared_ptr<detail::CancelChannel>& channel, std::uint64_t seen,
                Handler handler) {
  // Slot and executor are fetched before the handler is moved away. Tracking outstanding work
  // keeps the executor's context from running out of work while the wait is pending.
  auto slot = asio::get_associated_cancellation_slot(handler);
  auto executor = asio::prefer(asio::get_associated_executor(handler),
                               asio::execution::outstanding_work.tracked);
  const auto id = channel->wait(seen, [executor, handler = std::move(handler)](
                                          boost::system::error_code error, bool cancelled) mutable {
    asio::post(executor, [handler = std::move(handler), error, cancelled]() mutable {
      std::move(handler)(error, cancelled);
    });
  });
  // Id 0 means the wait has already completed, leaving nothing to abort; real ids start at 1.
  if (id != 0 && slot.is_connected()) {
    slot.assign([channel, id](asio::cancellation_type) { channel->abort_wait(id); });
  }
}

}  // namespace

asio::awaitable<bool> CancelToken::changed() {
  const auto channel = channel_;
  const auto seen = seen_version_;
  // Built apart from the co_await: g++ 12 destroys a capturing lambda twice when it is a
  // temporary of the awaited expression.
  auto wait =
      asio::async_initiate<const asio::use_awaitable_t<>&, void(boost::system::error_code, bool)>(
          [channel, seen](auto handler) { start_wait(channel, seen, std::move(handler)); },
          asio::use_awaitable);
  const bool cancelled = co_await std::move(wait);
  // Reads the version after resuming, so trips that pile up count as one: two trips from version 0
  // store 2, and the next call waits for a third. An aborted wait throws from the co_await and
  // leaves the seen version as it was.
  seen_version_ = channel->version();
  co_return cancelled;
}

CancelSender::CancelSender() : channel_(std::make_shared<detail::CancelChannel>()) {}

CancelSender::~CancelSender() {
  // A moved-from sender holds no channel.
  if (channel_) channel_->close();
}

CancelSender& CancelSender::operator=(CancelSender&& other) noexcept {
  if (this != &other) {
    // Closing the old channel wakes its waiters, which would otherwise stay suspended with no
    // sender left.
    if (channel_) channel_->close();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

}  // namespace fernwick::cancellation
