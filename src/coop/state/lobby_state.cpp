/*
 * Turns the live lobby into the copy the page receives, merges server reports into it and stops
 * its tasks. Nothing here takes a lock or emits an event; both are left to the callers.
 */
#include "coop/state/lobby_state.h"

namespace fernwick::coop::state {

TunnelStateJson tunnel_state_json(const tunnel::TunnelState& state) {
  using Kind = tunnel::TunnelState::Kind;
  switch (state.kind) {
    case Kind::kConnecting: return TunnelConnecting{};
    case Kind::kConnected: return TunnelConnected{state.players};
    case Kind::kFailed: return TunnelFailed{state.reason};
    case Kind::kDisconnected: break;
  }
  // Reached for kDisconnected, and for a value outside the enum as well.
  return TunnelDisconnected{};
}

void apply_lobby_info(ActiveLobby& lobby, const api::LobbyInfo& info) {
  lobby.status = info.status;
  lobby.player_count = info.player_count;
  lobby.max_players = info.max_players;
  // An empty list keeps the players already known, while the counts above are still overwritten.
  if (!info.players.empty()) lobby.players = info.players;
}

void abort_lobby_tasks(ActiveLobby& lobby) {
  for (auto* slot : {&lobby.socket_task, &lobby.heartbeat_task, &lobby.tunnel_task}) {
    // The slot is emptied before the cancel, so a second call finds nothing left to stop.
    if (auto handle = std::exchange(*slot, std::nullopt)) handle->cancel();
  }
}

// Leaves the socket task alone, unlike abort_lobby_tasks.
void stop_tasks_of_ended_lobby(ActiveLobby& lobby) {
  for (auto* slot : {&lobby.heartbeat_task, &lobby.tunnel_task, &lobby.lan_watch_task}) {
    if (auto handle = std::exchange(*slot, std::nullopt)) handle->cancel();
  }
}

// The result shares nothing with the lobby, so it stays valid after the lock is released. The
// initializers must keep the order in which LobbyState declares its fields.
LobbyState lobby_state_snapshot(const ActiveLobby& lobby) {
  return {
      .role = lobby.is_host() ? "host" : "player",
      .session_id = lobby.session_id,
      .invite_url = lobby.invite_url,
      .server_address = lobby.server_address,
      .host_name = lobby.host_name,
      .status = lobby.status,
      .players = lobby.players,
      .player_count = lobby.player_count,
      .connected_players = lobby.connected_players,
      .runtime = lobby.runtime,
      .compatibility = lobby.compatibility,
      .max_players = lobby.max_players,
      .installation_id = lobby.installation_id,
      .game_running = lobby.game_running,
      .tunnel = tunnel_state_json(lobby.tunnel),
  };
}

}  // namespace fernwick::coop::state
