#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "net/loopback/connection_limits.h"
#include "platform/queued_connection.h"

namespace fernwick::net::loopback {

class LoopbackConnection;

/// Serves one accepted connection; runs as its own task on the listener's strand, spawned with a
/// logging handler. The connection is closed when it returns.
using ConnectionHandler = std::function<boost::asio::awaitable<void>(LoopbackConnection&)>;

/// Where a hand-written listener listens and what its log texts call it.
struct ListenerOptions {
  /// Lower case, as it reads inside a sentence: "video server", "sign-in callback".
  std::string name;
  /// The loopback address with a port chosen by the system; tests may pick another address.
  boost::asio::ip::tcp::endpoint bind_to{boost::asio::ip::make_address_v4("127.0.0.1"), 0};
  /// The module path its failures are logged under; empty for the bare "Fernwick".
  std::string_view log_target;
};

/// A running listener: its port, and a way to stop accepting (connections already accepted
/// run to their end).
class LoopbackListener {
 public:
  LoopbackListener(std::uint16_t port, std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor);

  std::uint16_t port() const { return port_; }
  /// Stops the accept loop; safe from any thread, more than once.
  void close() const;

 private:
  std::uint16_t port_;
  std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
};

/// How an accept loop runs and reports.
struct AcceptOptions {
  /// Lower case; connection tasks are called "{name} connection".
  std::string name;
  /// The caps and eviction that the loop's connections share.
  std::shared_ptr<ConnectionLimits> limits;
  /// Logs a failed accept; `unlogged` failures went by since the last line. Unset:
  /// "{Name} error: {why} ({unlogged} more since the last report)" at error level, under the
  /// module path `log_target` (empty: the bare "Fernwick").
  std::function<void(const boost::system::error_code&, std::size_t unlogged)> report_failure;
  std::string log_target;
  /// Where each connection runs, asked once per connection (the next lane of IoLanes, say):
  /// set, every executor it gives must run its handlers on one thread at a time (a context run
  /// by one thread, or a strand), the limits are then shared under their lock, and an eviction
  /// is a RemoteCut; unset, all of them beside the loop on the acceptor's executor.
  std::function<boost::asio::any_io_executor()> connection_executor;
  /// Whether a connection just accepted may stay (its peer's user, say: LocalUserCheck); one
  /// that may not is closed before anything of it is read. Runs on the acceptor's executor.
  /// Unset: every one may.
  std::function<bool(const platform::QueuedConnection&)> admits_peer;
  /// While strangers press the places (ConnectionLimits::crowded()): whether a connection just
  /// accepted, and let in by `admits_peer`, is reset at once, unserved, before it costs a place,
  /// a thread or the event loop's registration anything (one whose request has begun and not
  /// ended, say: holds_partial_head), so that the loop drains the queue as fast as it is filled
  /// and the connections queued behind it are reached. Unset: none is.
  std::function<bool(const platform::QueuedConnection&)> turned_away_when_crowded;
  /// At the open cap: whether what has arrived of a connection just accepted shows who its caller
  /// is (the secret or a session), so that it may make room by evicting a connection that has
  /// shown it too (ConnectionLimits::admit). Asked again while it waits for a place, as more of
  /// it arrives. Unset: none does.
  std::function<bool(const platform::QueuedConnection&)> shows_who_it_is;
};

/// Accepts on `acceptor` until it is closed, handing each connection to `handler` as a task of
/// its own on the acceptor's executor, or on the executor `connection_executor` gives. A
/// connection over the open limit makes room by evicting the oldest connection that still waits
/// for its head (or body) and waits until that one has ended, or, when none may be evicted,
/// waits up to about 20 ms for a place (accepting nothing meanwhile), and is closed unserved
/// when none frees; for a while after one that showed nothing waited long, the next such ones
/// are closed at once, and one of which nothing has arrived yet is held aside for a moment while
/// the loop goes on (a few at a time: see Admission).
/// Connections are accepted one after another while the system's queue holds any, and while
/// strangers press the places the ones `turned_away_when_crowded` names are reset as they come.
/// A failed accept is reported at most once per interval, with a pause before the next try; when
/// the process is out of handles the oldest waiting connection is evicted, so running out of
/// handles neither spins, floods the log nor starves the callers.
/// The handler gets the connection's count in the limits with it, to hold while it serves.
boost::asio::awaitable<void> accept_sockets(
    std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, AcceptOptions options,
    std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket,
                                               ConnectionLimits::Open)>
        handler);

/// The accept loop of a listener bound elsewhere (a port search, say), whose acceptor runs on a
/// strand of its own (make it with boost::asio::make_strand): accept_sockets with the caps of
/// ConnectionLimits, each connection served as a LoopbackConnection by `handler` and closed once
/// after it. Failed accepts are logged as "{Name} error: {why}" under the module path
/// `log_target`.
boost::asio::awaitable<void> accept_connections(
    std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, std::string name,
    ConnectionHandler handler, std::string log_target);

/// Binds and listens on `options.bind_to` on a strand of `executor`, then runs
/// accept_connections there. Nothing, after logging why, when the listener could not be prepared
/// ("Failed to bind {name} to {address}:{port}: {why}", "Failed to prepare {name} listener:
/// {why}", "Failed to read {name} local address: {why}").
std::optional<LoopbackListener> start_loopback_listener(
    const boost::asio::any_io_executor& executor, const ListenerOptions& options,
    ConnectionHandler handler);

}  // namespace fernwick::net::loopback
