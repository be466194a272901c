#pragma once

#include <cstdint>
#include <string>

namespace fernwick::coop::tunnel {

/// The host's tunnel as the page sees it: {"state":"disconnected"}, {"state":"connecting"},
/// {"state":"connected","players":N} or {"state":"failed","reason":"..."}.
struct TunnelState {
  enum class Kind : std::uint8_t { kDisconnected, kConnecting, kConnected, kFailed };
  Kind kind = Kind::kDisconnected;
  std::uint32_t players = 0;  ///< kConnected only
  std::string reason;         ///< kFailed only

  friend bool operator==(const TunnelState&, const TunnelState&) = default;
};

}  // namespace fernwick::coop::tunnel
