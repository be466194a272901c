#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coop/api/lobby_records.h"
#include "coop/state/task_handle.h"
#include "coop/tunnel/tunnel_state.h"

namespace fernwick::coop::state {

/// The one lobby the launcher takes part in, as host (with `host_token`) or as player.
struct ActiveLobby {
  std::string session_id;
  std::string server_address;
  std::string host_name;
  std::vector<api::LobbyPlayer> players;
  api::LobbyRuntime runtime;
  std::optional<std::string> host_token;
  std::string tunnel_control_url;
  std::optional<std::string> invite_url;
  api::CompatibilityPolicy compatibility;
  std::optional<std::string> installation_id;
  tunnel::TunnelState tunnel;
  std::optional<std::uint32_t> connected_players;
  std::optional<std::uint32_t> max_players;
  std::optional<TaskHandle> lan_watch_task;
  std::optional<TaskHandle> socket_task;
  std::optional<TaskHandle> heartbeat_task;
  std::optional<TaskHandle> tunnel_task;
  std::optional<std::uint16_t> lan_port;
  std::uint32_t player_count = 0;
  bool game_running = false;
  api::LobbyStatus status = api::LobbyStatus::kWaiting;
  /// The product account that created or joined the lobby, and its token at that time: the
  /// lobby is released on the service in that account's name, also after a change of account.
  std::string account_id;
  std::string account_token;

  [[nodiscard]] bool is_host() const { return host_token.has_value(); }
};

/// Takes the service's view of the lobby: its status, counts and, when the answer lists them,
/// its players.
void apply_lobby_info(ActiveLobby& lobby, const api::LobbyInfo& info);

/// Stops the websocket, heartbeat and tunnel tasks, emptying their slots; the LAN watcher ends
/// by itself once the tunnel is no longer wanted.
void abort_lobby_tasks(ActiveLobby& lobby);

/// Stops every task of a lobby that has ended on the service's side, the watcher included, but
/// not the websocket task that found out (it ends by returning).
void stop_tasks_of_ended_lobby(ActiveLobby& lobby);

}  // namespace fernwick::coop::state
