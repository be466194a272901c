/*
 * Defines what the page may know of a lobby and how that is written as JSON. A snapshot copies the
 * live lobby into a LobbyState, and the record at the end maps each member to its key. A new field
 * therefore needs three changes: the member, its line in the snapshot and its entry in the record.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coop/api/lobby_records.h"
#include "coop/state/active_lobby.h"
#include "coop/state/tunnel_state_json.h"

namespace fernwick::coop::state {

/// The page's view of the lobby (`lobby:state`, `get_lobby_state`).
struct LobbyState {
  // Either "host" or "player", as the snapshot sets it.
  std::string role;
  std::string session_id;
  std::optional<std::string> invite_url;
  std::string server_address;
  std::string host_name;
  api::LobbyStatus status = api::LobbyStatus::kWaiting;
  std::vector<api::LobbyPlayer> players;
  // Kept apart from the size of `players`: a server report without a player list updates this
  // number only.
  std::uint32_t player_count = 0;
  std::optional<std::uint32_t> connected_players;
  api::LobbyRuntime runtime;
  api::CompatibilityPolicy compatibility;
  std::optional<std::uint32_t> max_players;
  std::optional<std::string> installation_id;
  bool game_running = false;
  TunnelStateJson tunnel;
};

/// Copies of the lobby's fields the page may see; the host token, tunnel address, LAN port and
/// task handles stay behind.
LobbyState lobby_state_snapshot(const ActiveLobby& lobby);

}  // namespace fernwick::coop::state

// The strings are the keys the page reads, so renaming a member is harmless but changing its
// string is not. Optionals marked skip_if_absent leave their key out when they are empty.
template <>
struct fernwick::serde::Record<fernwick::coop::state::LobbyState> {
  using T = fernwick::coop::state::LobbyState;
  static constexpr std::string_view name = "LobbyState";
  static constexpr auto fields =
      std::tuple{field("role", &T::role),
                 field("session_id", &T::session_id),
                 field("invite_url", &T::invite_url).skip_if_absent(),
                 field("server_address", &T::server_address),
                 field("host_name", &T::host_name),
                 field("status", &T::status),
                 field("players", &T::players),
                 field("player_count", &T::player_count),
                 field("connected_players", &T::connected_players).skip_if_absent(),
                 field("runtime", &T::runtime),
                 field("compatibility", &T::compatibility),
                 field("max_players", &T::max_players).skip_if_absent(),
                 field("installation_id", &T::installation_id).skip_if_absent(),
                 field("game_running", &T::game_running),
                 field("tunnel", &T::tunnel)};
};
