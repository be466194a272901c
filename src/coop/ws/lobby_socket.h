#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "coop/api/lobby_records.h"
#include "coop/state/coop_state.h"
#include "coop/state/task_handle.h"

namespace fernwick::coop::ws {

/// Starts the lobby's websocket task; the caller keeps the handle in the lobby's socket_task.
state::TaskHandle spawn_lobby_socket(const std::shared_ptr<state::CoopState>& coop,
                                     std::string session_id);

/// The task: subscribes to the lobby's updates, applies them, reconnects with a back-off and
/// catches up over REST after every break, until the lobby ends.
boost::asio::awaitable<void> run_lobby_socket(std::shared_ptr<state::CoopState> coop,
                                              std::shared_ptr<state::TaskControl> control,
                                              std::string session_id);

/// The subscribe message: {"session_id":..,"token":..,"type":"COOP_SUBSCRIBE"}.
std::string subscribe_message(const std::string& session_id, const std::string& token);

/// Whether the signed-in product account is among the players (by id without dashes, or by
/// name, both ignoring ASCII case).
bool lobby_has_current_user(const state::CoopState& coop,
                            const std::vector<api::LobbyPlayer>& players);

/// The service closed the lobby: ends it here and stops every task but the caller.
void on_lobby_closed_by_backend(state::CoopState& coop, const std::string& session_id);
/// The host removed the user: ends the lobby and tells the page (`lobby:kicked`).
void on_kicked(state::CoopState& coop, const std::string& session_id);

/// What handling one text message asks of the reader.
enum class MessageOutcome : std::uint8_t { kReadOn, kStop };
MessageOutcome handle_lobby_message(state::CoopState& coop, const std::string& session_id,
                                    const std::string& text);

}  // namespace fernwick::coop::ws
