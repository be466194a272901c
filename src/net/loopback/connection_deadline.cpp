/*
 * A coroutine loops over a shared Watch, sleeping on one timer until the next check or the noted
 * deadline, whichever is sooner, and cuts the socket short when it finds the deadline passed. The
 * public methods only change the Watch and cancel the timer where the loop must look again at
 * once. Destruction leaves a null socket behind, which ends the loop.
 */
#include "net/loopback/connection_deadline.h"

#include <algorithm>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "net/loopback/loopback_connection.h"

namespace fernwick::net::loopback {

namespace asio = boost::asio;
using Clock = ConnectionDeadline::Clock;

struct ConnectionDeadline::Watch {
  Watch(asio::ip::tcp::socket& socket, Clock::duration check_every)
      : socket(&socket), timer(socket.get_executor()), check_every(check_every) {}

  asio::ip::tcp::socket* socket;  ///< null once the connection has gone
  asio::steady_timer timer;
  Clock::duration check_every;
  // Empty while no deadline is set; firing empties it too, so one deadline cuts once.
  std::optional<Clock::time_point> due;
  Clock::time_point armed_for = Clock::time_point::max();
};

// Its own share of the Watch keeps the timer alive until the last wake-up, after the
// ConnectionDeadline has gone.
asio::awaitable<void> ConnectionDeadline::watch(std::shared_ptr<Watch> watch) {
  while (watch->socket != nullptr) {
    const auto now = Clock::now();
    if (watch->due && now >= *watch->due) {
      watch->due.reset();
      cut_short(*watch->socket);
    }
    watch->armed_for = now + watch->check_every;
    // With checks every 5 s, a deadline 2 s away wakes it in 2 s, one 30 s away in 5 s.
    if (watch->due) watch->armed_for = std::min(watch->armed_for, *watch->due);
    watch->timer.expires_at(watch->armed_for);
    // A cancelled wait comes back as a value instead of throwing, so the loop simply goes round
    // and reads the Watch again.
    co_await watch->timer.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

ConnectionDeadline::ConnectionDeadline(asio::ip::tcp::socket& socket, Clock::duration check_every)
    : watch_(std::make_shared<Watch>(socket, check_every)) {
  spawn_logged(socket.get_executor(), "connection deadline", watch(watch_));
}

ConnectionDeadline::~ConnectionDeadline() {
  watch_->socket = nullptr;
  watch_->timer.cancel();
}

void ConnectionDeadline::expires_after(Clock::duration limit) {
  watch_->due = Clock::now() + limit;
  // Sooner than the timer wakes: it wakes now to wait for the new time.
  if (*watch_->due < watch_->armed_for) watch_->timer.cancel();
}

void ConnectionDeadline::expires_never() { watch_->due.reset(); }

}  // namespace fernwick::net::loopback
