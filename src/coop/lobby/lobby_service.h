#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "coop/api/lobby_records.h"
#include "coop/state/coop_state.h"
#include "core/error.h"
#include "net/http/http_error.h"

namespace fernwick::coop::lobby {

/// A co-op command's failure: a message key of the page ("lobby.error.notFound") or a request
/// error's text.
class LobbyError : public Error {
 public:
  using Error::Error;
};

/// "lobby.error.serviceUnavailable" for a final status of 500 to 599, else the error's text.
std::string service_unavailable_error(const net::http::HttpRequestError& failure);

/// Emits `lobby:state` with the current lobby and answers "lobby.join.alreadyInLobby". The
/// caller holds the co-op lock.
std::string already_in_lobby_error(const state::CoopState& coop, const state::ActiveLobby& lobby);

/// The product account's token, or the failure key: "lobby.error.accountUnavailable" while the
/// account list holds a product account, else "lobby.error.signInRequired".
boost::asio::awaitable<std::string> require_fernwick_account(const state::CoopState& coop);

/// The session id lower-cased, when it has 10 to 64 letters a-z and digits.
std::optional<std::string> normalize_session_id(std::string_view session_id);

/// Opens a lobby for the installation with this runtime and becomes its host.
boost::asio::awaitable<state::LobbyState> create_lobby(
    std::shared_ptr<state::CoopState> coop, std::string installation_id, api::LocalRuntime runtime,
    std::optional<api::CompatibilityPolicy> compatibility);

/// Moves the hosted lobby to another installation: a new lobby on the service replaces the one
/// with the session id read at the start; the old one is closed there.
boost::asio::awaitable<state::LobbyState> change_lobby_installation(
    std::shared_ptr<state::CoopState> coop, std::string installation_id, api::LocalRuntime runtime);

/// Reads the lobby from the service and copies its status and players into the current lobby
/// when it is that one; answers how long the request took, in milliseconds.
boost::asio::awaitable<std::uint32_t> refresh_lobby(std::shared_ptr<state::CoopState> coop,
                                                    std::string session_id);

/// Joins another player's lobby as a player, registering what the user plays with on the
/// service; the verdict reaches the page as `lobby:join_warnings` or `lobby:join_rejected`.
boost::asio::awaitable<state::LobbyState> join_lobby(std::shared_ptr<state::CoopState> coop,
                                                     std::string session_id);

/// Removes a player from the hosted lobby.
boost::asio::awaitable<void> kick_lobby_player(std::shared_ptr<state::CoopState> coop,
                                               std::string uuid);

/// Whether the co-op service answers (any status but 500 to 599).
boost::asio::awaitable<bool> coop_service_online(std::shared_ptr<state::CoopState> coop);

/// Ends the current lobby here and on the service (close as host, leave as player).
boost::asio::awaitable<void> release_lobby(std::shared_ptr<state::CoopState> coop);

/// The product account changed: the lobby is released on the service in the name of the
/// account that opened or joined it, and dropped here.
boost::asio::awaitable<void> on_account_changed(std::shared_ptr<state::CoopState> coop);

/// The application is closing: stops the lobby's tasks and tells the service, keeping the
/// record; emits nothing.
boost::asio::awaitable<void> release_lobby_on_exit(std::shared_ptr<state::CoopState> coop);

/// The host's heartbeat: one request a minute until cancelled.
boost::asio::awaitable<void> run_lobby_heartbeat(std::shared_ptr<state::CoopState> coop,
                                                 std::string session_id);

}  // namespace fernwick::coop::lobby
