/*
 * Runs at most one request at a time for all callers. Under the mutex, fetch() makes the first
 * caller the leader; later ones queue a channel in wait_for_leader(). The leader's finish() stores
 * the outcome, clears the in-flight flag and sends the outcome to each queued channel.
 */
#include "net/ip_info/ip_info.h"

#include <exception>
#include <utility>

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"

namespace fernwick::net::ip_info {

namespace asio = boost::asio;

IpInfoLookup::IpInfoLookup(Fetch fetch, Clock clock)
    : fetch_(std::move(fetch)), clock_(std::move(clock)) {}

asio::awaitable<std::optional<IpInfo>> IpInfoLookup::fetch() {
  if (const IpInfo* info = info_.try_get()) co_return *info;
  bool leader = false;
  {
    std::lock_guard lock(mutex_);
    // Checked again under the lock, as a leader may have stored the record since the first check.
    if (const IpInfo* info = info_.try_get()) co_return *info;
    // After a failure at second 100, a call at 129 gets nothing at once and one at 130 becomes the
    // leader.
    if (!in_flight_ && failed_at_ && clock_() - *failed_at_ < kIpInfoFailureMemory) {
      co_return std::nullopt;
    }
    leader = !in_flight_;
    in_flight_ = true;
  }
  if (leader) co_return co_await lead();
  co_return co_await wait_for_leader();
}

asio::awaitable<IpInfoLookup::Outcome> IpInfoLookup::lead() {
  std::expected<IpInfo, std::string> result = std::unexpected(std::string("lookup did not finish"));
  try {
    result = co_await fetch_();
  } catch (const std::exception& e) {
    result = std::unexpected(std::string(e.what()));
  }
  Outcome outcome;
  if (result) {
    outcome = *result;
  } else {
    log::logger("util::ip_info").warn("Failed to look up the IP country: {}", result.error());
  }
  finish(outcome);
  co_return outcome;
}

void IpInfoLookup::finish(const Outcome& outcome) {
  std::vector<Waiter> waiters;
  {
    std::lock_guard lock(mutex_);
    if (outcome) {
      info_.try_set(*outcome);
    } else {
      failed_at_ = clock_();
    }
    in_flight_ = false;
    waiters.swap(waiters_);
  }
  // Sent after the lock is released, on the list taken under it.
  for (const Waiter& waiter : waiters) waiter->try_send(boost::system::error_code(), outcome);
}

asio::awaitable<IpInfoLookup::Outcome> IpInfoLookup::wait_for_leader() {
  auto waiter = std::make_shared<Waiter::element_type>(co_await asio::this_coro::executor, 1);
  {
    std::lock_guard lock(mutex_);
    if (!in_flight_) {
      // The leader finished between the first check and now; a failure stored nothing.
      const IpInfo* info = info_.try_get();
      co_return info ? Outcome(*info) : Outcome();
    }
    // Added under the lock that finish() takes to swap the list, so no waiter is left behind.
    waiters_.push_back(waiter);
  }
  co_return co_await waiter->async_receive(asio::use_awaitable);
}

}  // namespace fernwick::net::ip_info
