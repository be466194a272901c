/*
 * Gives access to the current lobby and tells the page when it changes. Reads and updates go
 * through with_lobby, whose callback gets an empty optional when there is no lobby. Methods that
 * take a session id compare it first, so a task left over from an earlier lobby cannot alter its
 * successor.
 */
#include "coop/state/coop_state.h"

#include "core/log.h"

namespace fernwick::coop::state {

CoopState::CoopState(CoopServices services) : services_(std::move(services)) {}

// Without an emitter the event is dropped, and a standard exception from it is only logged, so a
// failed event does not interrupt the state change that caused it.
void CoopState::emit_json(std::string_view event, std::string payload_json) const {
  if (!services_.emit) return;
  try {
    services_.emit(event, std::move(payload_json));
  } catch (const std::exception& failure) {
    log::logger("coop").warn("Failed to emit {}: {}", event, failure.what());
  }
}

void CoopState::emit_lobby_state(const std::optional<LobbyState>& state) const {
  emit_coop_event("lobby:state", state);
}

void CoopState::emit_tunnel_state(const tunnel::TunnelState& state) const {
  emit_coop_event("lobby:tunnel_state", tunnel_state_json(state));
}

std::optional<LobbyState> CoopState::get_lobby_state() {
  return with_lobby([](std::optional<ActiveLobby>& lobby) -> std::optional<LobbyState> {
    if (!lobby) return std::nullopt;
    return lobby_state_snapshot(*lobby);
  });
}

bool CoopState::lobby_still_current(const std::string& session_id) {
  return with_lobby(
      [&](std::optional<ActiveLobby>& lobby) { return lobby && lobby->session_id == session_id; });
}

// Decides whether a new state is worth an event: connected with 2 players, then 3, is a change;
// the same failure reason twice is not. Kinds other than these two carry nothing that is compared.
bool tunnel_state_changed(const tunnel::TunnelState& before, const tunnel::TunnelState& after) {
  using Kind = tunnel::TunnelState::Kind;
  if (before.kind != after.kind) return true;
  if (after.kind == Kind::kConnected) return before.players != after.players;
  if (after.kind == Kind::kFailed) return before.reason != after.reason;
  return false;
}

boost::asio::awaitable<void> CoopState::set_tunnel_state(std::string session_id,
                                                         tunnel::TunnelState state) {
  // Storing the state and sending both events happen in one callback, so the events describe the
  // state just stored.
  with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || lobby->session_id != session_id) return;
    if (!tunnel_state_changed(lobby->tunnel, state)) return;
    lobby->tunnel = std::move(state);
    emit_tunnel_state(lobby->tunnel);
    emit_lobby_state(lobby_state_snapshot(*lobby));
  });
  co_return;
}

boost::asio::awaitable<bool> CoopState::tunnel_still_wanted(std::string session_id,
                                                            std::uint16_t lan_port) {
  co_return with_lobby([&](std::optional<ActiveLobby>& lobby) {
    // An unset `lan_port` equals no port number, so clearing it also makes the tunnel unwanted.
    return lobby && lobby->session_id == session_id && lobby->lan_port == lan_port;
  });
}

}  // namespace fernwick::coop::state
