#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "net/http/proxy_config.h"

namespace fernwick::net::websocket {

/// How a connection reaches its server through the configured proxy.
struct ProxyRoute {
  enum class Kind : std::uint8_t {
    kHttpConnect,  ///< an HTTP proxy: a CONNECT tunnel
    kSocks5,       ///< SOCKS5 with the name resolved here
    kSocks5Names,  ///< SOCKS5 with the name resolved by the proxy (socks5h)
  };
  Kind kind = Kind::kHttpConnect;
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::string> login;
  std::optional<std::string> password;
};

/// The route to `target_host` under `proxy`: none for no proxy or a loopback target, or why the
/// configured proxy cannot carry a websocket ("invalid proxy settings: ...").
std::expected<std::optional<ProxyRoute>, std::string> proxy_route(const http::ProxyConfig& proxy,
                                                                  std::string_view target_host);

/// Asks the proxy at the other end of `stream` for a tunnel to host:port. Answers the failure
/// text, or none once the tunnel is open (the stream then carries the server's bytes).
boost::asio::awaitable<std::optional<std::string>> open_tunnel(boost::beast::tcp_stream& stream,
                                                               const ProxyRoute& route,
                                                               std::string host,
                                                               std::uint16_t port);

}  // namespace fernwick::net::websocket
