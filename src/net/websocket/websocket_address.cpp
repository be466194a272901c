/*
 * Splits a websocket URL into host, port and request target, and builds the Host header from them.
 * Parsing drops IPv6 brackets and fills in the scheme's port; host_header() puts the brackets back
 * and leaves a default port out. The loopback check is an exact comparison that ignores ASCII
 * case.
 */
#include "net/websocket/websocket_address.h"

#include <charconv>

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include "util/text/utf8.h"

namespace fernwick::net::websocket {

std::string WebSocketAddress::host_header() const {
  const bool default_port = port == (secure ? 443 : 80);
  // Only an IPv6 host contains a colon: "::1" on port 8080 becomes "[::1]:8080".
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return default_port ? shown : fmt::format("{}:{}", shown, port);
}

std::expected<WebSocketAddress, std::string> parse_websocket_url(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::unexpected(fmt::format("`{}` is not a valid URL", url));
  const std::string scheme = util::text::ascii_lower(parsed->scheme());
  if (scheme != "ws" && scheme != "wss") {
    return std::unexpected(fmt::format("`{}` is not a ws or wss URL", url));
  }
  WebSocketAddress address;
  address.secure = scheme == "wss";
  if (parsed->host_type() == boost::urls::host_type::ipv6) {
    address.host = parsed->host_ipv6_address().to_string();
  } else {
    address.host = parsed->host();
  }
  if (address.host.empty()) return std::unexpected(fmt::format("`{}` has no host", url));
  address.port = address.secure ? 443 : 80;
  if (parsed->has_port()) {
    const std::string_view port = parsed->port();
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
      return std::unexpected(fmt::format("`{}` has no usable port", url));
    }
    address.port = static_cast<std::uint16_t>(value);
  }
  address.target = parsed->encoded_path();
  if (address.target.empty()) address.target = "/";
  if (parsed->has_query()) address.target += "?" + std::string(parsed->encoded_query());
  return address;
}

bool bypasses_proxy(std::string_view host) {
  const std::string lower = util::text::ascii_lower(host);
  return lower == "localhost" || lower == "127.0.0.1" || lower == "::1";
}

}  // namespace fernwick::net::websocket
