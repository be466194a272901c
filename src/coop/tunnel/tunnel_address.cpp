/*
 * Checks a tunnel address in three steps, parsing, TLS and host, and answers with the first that
 * fails.
 */
#include "coop/tunnel/tunnel_address.h"

#include <fmt/format.h>

#include "net/websocket/websocket_address.h"
#include "util/text/utf8.h"

namespace fernwick::coop::tunnel {

std::optional<std::string> refuse_tunnel_url(std::string_view url) {
  auto address = net::websocket::parse_websocket_url(url);
  if (!address) return fmt::format("tunnel address refused: {}", address.error());
  if (!address->secure) return std::string("tunnel address refused: not wss");
  // Compares the whole host, ignoring ASCII case, so a subdomain of the service is refused too.
  if (!util::text::equals_ascii_ci(address->host, kCoopServiceHost)) {
    return fmt::format("tunnel address refused: host {} is not the co-op service", address->host);
  }
  return std::nullopt;
}

}  // namespace fernwick::coop::tunnel
