#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "net/yamux/stream.h"
#include "net/yamux/transport.h"

namespace fernwick::net::yamux {

/// The client opens odd stream ids, the server even ones.
enum class Role : std::uint8_t { kClient, kServer };

struct SessionConfig {
  Role role = Role::kClient;
  /// Streams that may exist at once; a stream the peer opens beyond them is reset.
  std::uint32_t max_streams = 512;
  /// Largest payload of a data frame this side sends.
  std::uint32_t max_frame_data = 16 * 1024;
  /// What all streams together may hold unread plus the credit granted to the peer.
  std::uint64_t connection_receive_window = 1ull << 30;
  /// Receive window of one stream (at least the protocol's initial 256 KiB), granted while the
  /// connection window has room.
  std::uint32_t stream_receive_window = 4u << 20;
  /// Frames queued for the transport beyond which writers wait.
  std::size_t write_queue_limit = 1u << 20;
  /// Answers (pings, window updates, resets) the peer may make this side queue beyond what
  /// waiting writers can queue; a peer that sends on while taking nothing ends the session.
  std::size_t reply_queue_limit = 1u << 20;
  /// Largest single transport write (one websocket message in the tunnel).
  std::size_t transport_write_limit = 256 * 1024;
};

/// Why a session ended: the peer finished or went away (`failed` false), or an error of the
/// transport or the protocol.
struct SessionEnd {
  bool failed = false;
  std::string message;
};

namespace detail {
class Connection;
}

/// One Yamux session over a transport. Every operation, and the destructor, runs on the
/// executor the session was made with (a strand when the executor has several threads).
/// Dropping the session closes the transport; its streams then read what had arrived and end.
class Session {
 public:
  Session(boost::asio::any_io_executor executor, std::shared_ptr<Transport> transport,
          SessionConfig config = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// The next stream the peer opens, or how the session ended (a go-away from the peer ends
  /// accepting cleanly).
  boost::asio::awaitable<std::expected<Stream, SessionEnd>> accept();
  /// Opens a stream towards the peer.
  boost::asio::awaitable<std::expected<Stream, std::string>> open();
  /// Tells the peer that no further streams will be accepted; open streams go on.
  void go_away();
  /// Streams that exist now (opened, not yet closed both ways or reset).
  [[nodiscard]] std::size_t stream_count() const;

 private:
  std::shared_ptr<detail::Connection> connection_;
};

}  // namespace fernwick::net::yamux
