/*
 * Decides the fate of connections that arrive with no place free. at_cap() tries to admit a caller
 * that shows itself, sets a silent one aside in its own coroutine, and otherwise waits on the
 * door's timer. A connection held aside wakes on its first bytes or its grace timer, then goes
 * through the same admission and wait. Both paths end in serve_ or in the connection being closed.
 * The list, flags and timers have no lock, so everything here has to run on the one executor.
 */
#include "net/loopback/admission.h"

#include <array>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"

namespace fernwick::net::loopback {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

using Place = std::optional<ConnectionLimits::Open>;

// An Open is moved, never assigned.
void take(Place& place, Place admitted) {
  if (admitted) place.emplace(std::move(*admitted));
}

bool nothing_arrived(const platform::QueuedConnection& queued) {
  std::array<char, 1> first{};
  return queued.peek(first) == 0;
}

}  // namespace

Admission::Admission(const asio::any_io_executor& executor, asio::ip::tcp protocol,
                     std::shared_ptr<ConnectionLimits> limits, Shows shows, Serve serve)
    : executor_(executor),
      protocol_(protocol),
      limits_(std::move(limits)),
      shows_(std::move(shows)),
      serve_(std::move(serve)),
      room_(std::make_shared<asio::steady_timer>(executor)),
      waited_long_(Clock::now() - kJammed) {
  // The cancel is posted to the timer's executor, so the timer is not touched from wherever the
  // limits call this. The callback holds the timer, not this object, and so does not keep the door
  // alive.
  limits_->on_room(
      [room = room_] { asio::post(room->get_executor(), [room] { room->cancel(); }); });
}

void Admission::close() {
  closed_ = true;
  limits_->on_room(nullptr);
}

bool Admission::shows(const platform::QueuedConnection& queued, bool& shown) const {
  shown = shown || (shows_ && shows_(queued));
  return shown;
}

asio::awaitable<void> Admission::at_cap(platform::QueuedConnection queued) {
  bool shown = false;
  Place place;
  if (shows(queued, shown)) take(place, limits_->admit(true));
  if (!place && !shown && nothing_arrived(queued)) {
    // If the oldest was held for less than kPause, the list stays full and this connection falls
    // through to the ordinary wait below.
    if (held_.size() == kHeldAside) let_the_oldest_held_go();
    if (held_.size() < kHeldAside) {
      spawn_logged(executor_, "connection held aside",
                   shared_from_this()->hold_aside(std::move(queued)));
      co_return;
    }
  }
  if (!place) take(place, co_await wait_for_place(queued, shown, *room_));
  if (place) serve_(std::move(queued), std::move(*place));
}

void Admission::let_the_oldest_held_go() {
  Held& oldest = *held_.front();
  if (Clock::now() - oldest.since < kPause) return;
  // Only the pointer leaves the list. The Held itself lives in its suspended coroutine, which sees
  // let_go when closing the socket ends its wait.
  held_.pop_front();
  oldest.let_go = true;
  // Closed now, through the socket that watches it, so that the handles held aside stay within
  // kHeldAside however many the loop lets go before the ones let go run again.
  oldest.queued.release();
  boost::system::error_code ignored;
  oldest.watched.close(ignored);
}

asio::awaitable<void> Admission::hold_aside(platform::QueuedConnection queued) {
  const auto self = shared_from_this();
  // Watched through a socket of the event loop's that leaves the descriptor with `queued`.
  Held held{.queued = queued,
            .watched = asio::ip::tcp::socket(executor_),
            .timer = asio::steady_timer(executor_),
            .since = Clock::now()};
  boost::system::error_code error;
  held.watched.assign(protocol_, queued.descriptor(), error);
  if (error) co_return;
  // Appending keeps the oldest at the front, and the list iterator stays valid while other entries
  // come and go.
  const auto listed = held_.insert(held_.end(), &held);
  held.timer.expires_after(limits_->first_bytes_grace());
  co_await (held.watched.async_wait(asio::ip::tcp::socket::wait_read,
                                    asio::as_tuple(asio::use_awaitable)) ||
            held.timer.async_wait(asio::as_tuple(asio::use_awaitable)));
  if (held.let_go) co_return;  // closed already
  held_.erase(listed);
  // Takes the descriptor back from the event loop's socket before the connection is served,
  // leaving `queued` as its one owner.
  held.watched.release(error);
  if (error) {
    queued.release();  // the socket kept it, and closes it
    co_return;
  }
  if (closed_ || nothing_arrived(queued)) co_return;  // closed as it goes out of scope
  bool shown = false;
  Place place;
  take(place, limits_->admit(shows(queued, shown)));
  // Waits on its own timer, because setting a new expiry on room_ would cancel the door's wait. It
  // therefore looks again every kPause rather than being woken by a freed place.
  if (!place) take(place, co_await wait_for_place(queued, shown, held.timer));
  if (place) serve_(std::move(queued), std::move(*place));
}

asio::awaitable<std::optional<ConnectionLimits::Open>> Admission::wait_for_place(
    const platform::QueuedConnection& queued, bool& shown, asio::steady_timer& timer) {
  const auto arrived = Clock::now();
  const bool jammed = arrived - waited_long_ < kJammed;
  // Worked out anew on each turn, since the caller may show itself or an evicted connection may
  // end meanwhile. A silent caller at a jammed door gets zero, so the loop does not run at all.
  const auto patience = [&]() -> Clock::duration {
    if (shown && limits_->leaving() > 0) return kWaitForTheEvicted;
    return shown || !jammed ? kWait : Clock::duration::zero();
  };
  Place place;
  while (!place && !closed_ && Clock::now() - arrived < patience()) {
    timer.expires_after(kPause);
    // A cancel from room_ only ends the pause early; as_tuple turns it into a value instead of an
    // exception.
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    if (closed_) break;
    take(place, limits_->admit(shows(queued, shown)));
  }
  // If a silent caller waited 3 ms, silent ones arriving in the next 200 ms are not waited for.
  // Those turned away at once do not renew the mark, so the jam runs out by itself.
  if (!shown && Clock::now() - arrived > kPause) waited_long_ = Clock::now();
  if (closed_) place.reset();
  co_return place;
}

}  // namespace fernwick::net::loopback
