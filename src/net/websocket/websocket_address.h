#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fernwick::net::websocket {

/// Where a websocket URL leads: the server to reach and the request target to ask for.
struct WebSocketAddress {
  bool secure = false;  ///< wss
  std::string host;     ///< as written, without IPv6 brackets
  std::uint16_t port = 0;
  std::string target;  ///< path and query; "/" when the URL has none
  /// The Host header: the host, with the port when it is not the scheme's default.
  [[nodiscard]] std::string host_header() const;
};

/// Reads a ws:// or wss:// URL; fails with a text naming what is wrong.
std::expected<WebSocketAddress, std::string> parse_websocket_url(std::string_view url);

/// Whether connections to `host` never go through the proxy (the loopback names of the HTTP
/// client's no-proxy list).
bool bypasses_proxy(std::string_view host);

}  // namespace fernwick::net::websocket
