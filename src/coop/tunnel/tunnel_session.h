#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "coop/tunnel/stream_relay.h"
#include "coop/tunnel/tunnel_socket.h"
#include "coop/tunnel/tunnel_state.h"
#include "net/http/host_map.h"
#include "net/http/proxy_config.h"

namespace fernwick::coop::tunnel {

/// What the tunnel needs of the lobby it serves. The co-op state implements it; tests record.
class TunnelLobby {
 public:
  virtual ~TunnelLobby() = default;
  /// Records the tunnel's state for the lobby with this session id (nothing for another one).
  virtual boost::asio::awaitable<void> set_tunnel_state(std::string session_id,
                                                        TunnelState state) = 0;
  /// True while the lobby with this session id still has its LAN world on this port.
  virtual boost::asio::awaitable<bool> tunnel_still_wanted(std::string session_id,
                                                           std::uint16_t lan_port) = 0;
};

/// Where the host's tunnel goes and what it relays to.
struct TunnelTarget {
  std::string tunnel_control_url;  ///< ws:// or wss:// from the create-lobby reply
  std::string session_id;
  std::string host_token;
  std::uint16_t lan_port = 0;
};

/// The host's tunnel task: connects, authenticates, relays every stream the tunnel server opens
/// to 127.0.0.1:lan_port, and reconnects with a back-off while the lobby still wants it. Ends
/// when cancelled, when the server closes the session, or when the tunnel is no longer wanted.
boost::asio::awaitable<void> run_tunnel_session(TunnelTarget target,
                                                std::shared_ptr<TunnelLobby> lobby);

/// How long the tunnel server may take to answer the authentication.
inline constexpr std::chrono::milliseconds kAuthTimeout{10000};

/// What tests and benches change of the tunnel task.
struct TunnelOptions {
  /// Where fixed addresses go; the process's map when empty.
  std::shared_ptr<const net::http::HostMap> host_map;
  /// The launcher's proxy, read at each attempt; the saved settings' when empty.
  std::function<net::http::ProxyConfig()> proxy;
  KeepAlive keep_alive;
  std::chrono::milliseconds preamble_timeout = kPreambleTimeout;
  /// How long the server may take to answer the authentication; pings do not extend it.
  std::chrono::milliseconds auth_timeout = kAuthTimeout;
  /// Multiplies every reconnect wait.
  double backoff_scale = 1.0;
};

boost::asio::awaitable<void> run_tunnel_session(TunnelTarget target,
                                                std::shared_ptr<TunnelLobby> lobby,
                                                TunnelOptions options);

}  // namespace fernwick::coop::tunnel
