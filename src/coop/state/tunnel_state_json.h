/*
 * Gives the tunnel state a JSON form in which each kind carries only its own data.
 * tunnel_state_json picks the variant's alternative, the records list the fields of each, and the
 * tagged description adds the key that tells them apart.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "coop/tunnel/tunnel_state.h"
#include "serde/record.h"
#include "serde/tagged.h"

namespace fernwick::coop::state {

/// The page's form of the tunnel state: {"state":"connected","players":N} and the like.
struct TunnelDisconnected {};
struct TunnelConnecting {};
struct TunnelConnected {
  std::uint32_t players = 0;
};
// Written as {"state":"failed","reason":"..."}.
struct TunnelFailed {
  std::string reason;
};
using TunnelStateJson =
    std::variant<TunnelDisconnected, TunnelConnecting, TunnelConnected, TunnelFailed>;

// Copies the player count only when connected and the reason only when failed; the other kinds
// drop both.
TunnelStateJson tunnel_state_json(const tunnel::TunnelState& state);

}  // namespace fernwick::coop::state

template <>
struct fernwick::serde::Record<fernwick::coop::state::TunnelDisconnected> {
  static constexpr std::string_view name = "TunnelDisconnected";
  // No fields of its own, so the object holds just the tag.
  static constexpr auto fields = std::tuple{};
};
template <>
struct fernwick::serde::Record<fernwick::coop::state::TunnelConnecting> {
  static constexpr std::string_view name = "TunnelConnecting";
  static constexpr auto fields = std::tuple{};
};
template <>
struct fernwick::serde::Record<fernwick::coop::state::TunnelConnected> {
  using T = fernwick::coop::state::TunnelConnected;
  static constexpr std::string_view name = "TunnelConnected";
  static constexpr auto fields = std::tuple{field("players", &T::players)};
};
template <>
struct fernwick::serde::Record<fernwick::coop::state::TunnelFailed> {
  using T = fernwick::coop::state::TunnelFailed;
  static constexpr std::string_view name = "TunnelFailed";
  static constexpr auto fields = std::tuple{field("reason", &T::reason)};
};
template <>
struct fernwick::serde::Tagged<fernwick::coop::state::TunnelStateJson> {
  static constexpr std::string_view name = "TunnelState";
  static constexpr std::string_view tag = "state";
  // Matched to the variant by position: alternative 2, TunnelConnected, takes "connected".
  // Reordering one list without the other would label states wrongly.
  static constexpr std::array<std::string_view, 4> tags = {"disconnected", "connecting",
                                                           "connected", "failed"};
};
