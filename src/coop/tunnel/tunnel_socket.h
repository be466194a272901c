#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "net/websocket/websocket.h"
#include "net/yamux/transport.h"

namespace fernwick::coop::tunnel {

struct KeepAlive {
  /// A ping goes out this often (the first at once).
  std::chrono::milliseconds period{20000};
  /// Silence after which the session is given up.
  std::chrono::seconds idle_limit{90};
};

/// The tunnel websocket as the byte stream of the Yamux session: binary messages carry its
/// bytes, text messages are the tunnel server's control frames. "players" counts go to
/// `on_players` in arrival order; "session_closed" sets `closed_by_server` and ends the stream.
/// A ping keeps the connection alive; with no message at all for the idle limit the read fails
/// with "no data from tunnel server for {}s".
std::shared_ptr<net::yamux::Transport> new_tunnel_socket(
    const boost::asio::any_io_executor& executor, std::shared_ptr<net::websocket::WebSocket> socket,
    std::shared_ptr<bool> closed_by_server, std::function<void(std::uint32_t)> on_players,
    KeepAlive keep_alive = {});

}  // namespace fernwick::coop::tunnel
