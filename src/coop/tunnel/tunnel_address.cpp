#include "coop/tunnel/tunnel_address.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "net/websocket/websocket_address.h"

namespace fernwick::coop::tunnel {
namespace {

bool same_host(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::optional<std::string> refuse_tunnel_url(std::string_view url) {
  auto address = net::websocket::parse_websocket_url(url);
  if (!address) return fmt::format("tunnel address refused: {}", address.error());
  if (!address->secure) return std::string("tunnel address refused: not wss");
  if (!same_host(address->host, kCoopServiceHost)) {
    return fmt::format("tunnel address refused: host {} is not the co-op service", address->host);
  }
  return std::nullopt;
}

}  // namespace fernwick::coop::tunnel
