#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::coop::tunnel {

/// The co-op service's own host: the only one the host token is sent to.
inline constexpr std::string_view kCoopServiceHost = "api.fernwick.app";

/// Why the tunnel address from the create-lobby reply is refused, or none when it is a wss://
/// address on the co-op service's host. The token proves the host to the tunnel server, so it
/// goes only over TLS and only to that host (tests reach their loopback fakes through the host
/// map, which is applied after this check).
std::optional<std::string> refuse_tunnel_url(std::string_view url);

}  // namespace fernwick::coop::tunnel
