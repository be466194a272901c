#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "net/loopback/loopback_head.h"

namespace fernwick::net::loopback {

class ConnectionLimits;

/// How long a peer may go without taking any of an answer before the connection is given up.
inline constexpr std::chrono::seconds kWriteDeadline{60};

/// Ends what a connection awaits without closing it: its reads and writes complete at once
/// (cancelled, and every later one fails), and its owner then closes it. A connection is closed
/// in one place only, so a deadline or an eviction can never close a descriptor twice or while
/// an operation on it is still pending.
void cut_short(boost::asio::ip::tcp::socket& socket);

/// cut_short() of a connection that runs on a thread of its own (a strand, or a lane of
/// IoLanes), asked for from any thread (the eviction of ConnectionLimits::Waiting): the cut is
/// posted to the socket's executor, which must be that strand or lane, and done there only while
/// armed. Arm, disarm and destroy it there; a cut asked for meanwhile is dropped once disarmed,
/// and never touches a socket that has gone.
class RemoteCut {
 public:
  explicit RemoteCut(boost::asio::ip::tcp::socket& socket);
  ~RemoteCut() { disarm(); }
  RemoteCut(const RemoteCut&) = delete;
  RemoteCut& operator=(const RemoteCut&) = delete;

  /// Arms the cut and returns what asks for it, from any thread, while this lives (as the
  /// ConnectionLimits::Waiting that holds it does).
  std::function<void()> arm();
  void disarm();

  /// What tells ConnectionLimits::Waiting, from any thread, whether bytes have arrived that the
  /// connection has not read yet: it only asks the system how many wait in the socket, which
  /// lives as long as the connection is listed as waiting.
  std::function<bool()> unread() const;

 private:
  struct Target;
  std::shared_ptr<Target> target_;
};

/// One accepted connection of a loopback listener as its handler sees it. It runs on the
/// listener's strand; the listener closes it once, after the handler has returned.
class LoopbackConnection {
 public:
  LoopbackConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ConnectionLimits> limits);
  /// Closes the sending side (the peer sees a whole answer end), then the connection.
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  boost::asio::ip::tcp::socket& socket() { return socket_; }

  /// The request head (read_loopback_head) within `deadline`. While it waits the connection
  /// counts as waiting for its head and may be evicted for a newer one (HeadFailure::Ended).
  boost::asio::awaitable<std::expected<std::string, HeadError>> read_head(
      std::chrono::steady_clock::duration deadline);

  /// Writes all of `bytes`; fails when the peer has gone or took nothing for kWriteDeadline
  /// (asio::error::timed_out).
  boost::asio::awaitable<boost::system::error_code> write(std::string_view bytes);

  /// Writes the one-shot answer of format_loopback_response; a failure is dropped, as the
  /// exchange is over either way.
  boost::asio::awaitable<void> write_response(std::string_view status,
                                              std::string_view content_type, std::string_view body);

 private:
  boost::asio::ip::tcp::socket socket_;
  std::shared_ptr<ConnectionLimits> limits_;
};

}  // namespace fernwick::net::loopback
