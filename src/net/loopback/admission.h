#pragma once

// Internal to the accept loop: what becomes of a connection accepted while every open place is
// taken.

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/loopback/connection_limits.h"
#include "platform/queued_connection.h"

namespace fernwick::net::loopback {

/// At the open cap a new connection waits for a place: one that the connection evicted for it
/// frees as it ends (which wakes the wait), or, with none that may be evicted, one that the
/// threads that serve connections free as they catch up. One that has shown who it is waits up
/// to kWait, accepting nothing meanwhile, so that the page's call is taken before the strangers
/// queued behind it; while a connection evicted for a place has not ended yet (its own lane,
/// another thread, may be slow to get a core), up to kWaitForTheEvicted. One that has shown
/// nothing waits so only while the door is not jammed: for kJammed after such a wait took longer
/// than kPause, the next ones are closed at once (the eviction their admission asked for makes
/// room for a later caller), since a door that waited for each of a crowd's connections would
/// keep the page's calls queued behind them. One of
/// which nothing has arrived yet (a caller's request may be a moment behind its connection) is
/// held aside until its first bytes come, for as long as the limits leave a connection just
/// listed for them (ConnectionLimits::first_bytes_grace()), a few at a time (kHeldAside),
/// while the door goes on, and then taken as if it had just come; with the few all held, the one
/// held longest is let go for it (closed), unless it has been held for less than kPause.
///
/// Runs on the acceptor's executor, which runs one handler at a time, as the loop and the
/// connections held aside share what it keeps.
class Admission : public std::enable_shared_from_this<Admission> {
 public:
  static constexpr auto kPause = std::chrono::milliseconds(1);
  static constexpr auto kWait = std::chrono::milliseconds(20);
  static constexpr auto kWaitForTheEvicted = std::chrono::milliseconds(500);
  static constexpr auto kJammed = std::chrono::milliseconds(200);
  static constexpr std::size_t kHeldAside = 8;

  /// Whether what has arrived of a connection shows who its caller is; unset: none does.
  using Shows = std::function<bool(const platform::QueuedConnection&)>;
  /// Serves a connection that has its place.
  using Serve = std::function<void(platform::QueuedConnection, ConnectionLimits::Open)>;

  /// Made with std::make_shared; wakes its wait whenever `limits` tells of a place that frees.
  Admission(const boost::asio::any_io_executor& executor, boost::asio::ip::tcp protocol,
            std::shared_ptr<ConnectionLimits> limits, Shows shows, Serve serve);

  /// The connection, for which `limits` had no place: served once one is found, held aside, or
  /// closed unserved.
  boost::asio::awaitable<void> at_cap(platform::QueuedConnection queued);

  /// The accept loop has ended: nothing more is served, the ones held aside are closed as they
  /// wake, and `limits` no longer tells this of places.
  void close();

 private:
  // One held aside, listed while it waits for its first bytes.
  struct Held {
    platform::QueuedConnection& queued;
    boost::asio::ip::tcp::socket watched;
    boost::asio::steady_timer timer;
    std::chrono::steady_clock::time_point since;
    bool let_go = false;  ///< closed for a newer one; no longer listed

    // The descriptor stays with `queued` however the wait ends, a stop that destroys the wait
    // unresumed included.
    ~Held() {
      boost::system::error_code ignored;
      if (watched.is_open()) watched.release(ignored);
    }
  };

  boost::asio::awaitable<void> hold_aside(platform::QueuedConnection queued);
  // With kHeldAside held: closes the one held longest, unless it came less than kPause ago.
  void let_the_oldest_held_go();
  // Waits for a place as the door's rules allow, on `timer`; the place, or nothing.
  boost::asio::awaitable<std::optional<ConnectionLimits::Open>> wait_for_place(
      const platform::QueuedConnection& queued, bool& shown, boost::asio::steady_timer& timer);
  // Whether it has shown who it is, by now; `shown` keeps the answer once it is yes.
  bool shows(const platform::QueuedConnection& queued, bool& shown) const;

  boost::asio::any_io_executor executor_;
  boost::asio::ip::tcp protocol_;
  std::shared_ptr<ConnectionLimits> limits_;
  Shows shows_;
  Serve serve_;
  /// The door's own wait, woken as soon as a place frees; a wake that comes before the wait
  /// only shortens a later one. The ones held aside wait on timers of their own.
  std::shared_ptr<boost::asio::steady_timer> room_;
  /// When a connection that showed nothing last waited longer than kPause.
  std::chrono::steady_clock::time_point waited_long_;
  std::list<Held*> held_;  ///< oldest first
  bool closed_ = false;
};

}  // namespace fernwick::net::loopback
