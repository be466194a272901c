#include "accounts/service/browser_return.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "accounts/callback/callback_query.h"

namespace fernwick::accounts::service {

namespace asio = boost::asio;

BrowserReturn::BrowserReturn(const asio::any_io_executor& executor, std::string state)
    : state_(std::move(state)), outcome_(executor, 1) {}

BrowserReturn::Take BrowserReturn::take(const std::optional<std::string>& state) {
  if (!state || !callback::state_matches(*state, state_)) return Take::Mismatch;
  std::lock_guard lock(mutex_);
  if (phase_ != Phase::Waiting) return Take::Gone;
  phase_ = Phase::Taken;
  return Take::Taken;
}

void BrowserReturn::report(Outcome outcome) {
  (void)outcome_.try_send(boost::system::error_code(), std::move(outcome));
}

bool BrowserReturn::end_waiting() {
  std::lock_guard lock(mutex_);
  if (phase_ == Phase::Taken) return false;
  phase_ = Phase::Over;
  return true;
}

asio::awaitable<std::optional<BrowserReturn::Outcome>> BrowserReturn::wait(
    std::chrono::milliseconds limit) {
  // The deadline sends into the same channel as the taker, and only while nobody has taken the
  // state, so exactly one message ever arrives and none is lost to a race between the two.
  asio::steady_timer deadline(outcome_.get_executor(), limit);
  deadline.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
    if (!ec && self->end_waiting()) {
      (void)self->outcome_.try_send(asio::error::timed_out, Outcome());
    }
  });
  auto [ec, outcome] = co_await outcome_.async_receive(asio::as_tuple(asio::use_awaitable));
  deadline.cancel();
  if (!ec) co_return std::move(outcome);
  if (ec != asio::error::timed_out) end_waiting();  // the sign-in itself was cancelled
  co_return std::nullopt;
}

}  // namespace fernwick::accounts::service
