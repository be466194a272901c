/*
 * Runs the life of the one current lobby: opening, changing, refreshing, joining, kicking,
 * releasing and keeping it alive on the service. The lobby sits in a single optional slot reached
 * through with_lobby, whose callbacks are plain functions and cannot await. Requests therefore run
 * between two such calls, and the slot is checked again afterwards, by emptiness or session id,
 * because it may have changed meanwhile. Lobbies that lose such a race are released on the
 * service. State changes are announced through emit_lobby_state, with an empty state once the
 * lobby is gone.
 */
#include "coop/lobby/lobby_service.h"

#include <chrono>
#include <limits>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "coop/state/task_handle.h"
#include "coop/ws/lobby_socket.h"
#include "core/log.h"

namespace fernwick::coop::lobby {
namespace {

namespace asio = boost::asio;
using state::ActiveLobby;
using state::CoopState;
using state::LobbyState;

// One minute between heartbeats, passed through coop->pause before use.
constexpr auto kHeartbeatEvery = std::chrono::milliseconds(60000);

spdlog::logger& logger() { return log::logger("coop"); }
spdlog::logger& commands_logger() { return log::logger("coop::commands"); }

// The account's identity now, to tell whether it changed while a request was out.
std::string current_account_id(const CoopState& coop) {
  // An empty string stands for no account, so signing out during a request also counts as a change
  // of identity.
  auto account = coop.services().current_account();
  return account ? account->id : std::string();
}

// Tells the service that this side gives the lobby up: closes a hosted one, leaves a joined one.
asio::awaitable<std::optional<std::string>> release_on_service(const CoopState& coop,
                                                               std::string token,
                                                               std::string session_id, bool host) {
  // Returns the failure text instead of throwing, because the callers have already given the lobby
  // up locally or are about to raise an error of their own; they just log it. Empty means the
  // service accepted. Exceptions other than HttpRequestError still pass through.
  try {
    if (host) {
      co_await coop.services().requests.close_lobby(std::move(token), std::move(session_id));
    } else {
      co_await coop.services().requests.leave_lobby(std::move(token), std::move(session_id));
    }
  } catch (const net::http::HttpRequestError& failure) {
    co_return std::string(failure.what());
  }
  co_return std::nullopt;
}

// The task holds its own shared pointer and copy of the session id, so it depends on neither the
// caller nor the lobby slot.
state::TaskHandle spawn_heartbeat(const std::shared_ptr<CoopState>& coop, std::string session_id) {
  return state::TaskHandle::spawn(
      coop->services().executor, "coop heartbeat",
      [coop, session_id = std::move(session_id)](std::shared_ptr<state::TaskControl>) {
        return run_lobby_heartbeat(coop, session_id);
      });
}

// Builds the local view of a lobby right after the service created it, with the host as its sole
// player, a count of 1 and the waiting status. The account id, token and tasks stay unset; the
// caller must fill them before the lobby is stored.
ActiveLobby hosted_lobby(const api::CreateLobbyResponse& created, std::string installation_id,
                         std::string host_name) {
  ActiveLobby lobby;
  lobby.session_id = created.session_id;
  lobby.server_address = created.connect.host;
  // Copied here and moved in the next line; swapping the two would leave the lobby without a host
  // name.
  lobby.host_name = host_name;
  lobby.players = {{std::move(host_name), ""}};
  lobby.runtime = created.runtime;
  lobby.host_token = created.host_token;
  lobby.tunnel_control_url = created.tunnel_control_url;
  lobby.invite_url = created.invite_url;
  lobby.compatibility = created.compatibility;
  lobby.installation_id = std::move(installation_id);
  lobby.max_players = created.max_players;
  lobby.player_count = 1;
  lobby.status = api::LobbyStatus::kWaiting;
  return lobby;
}

// A lobby made on the service for an account that is no longer the current one is given up
// there at once, in that account's name, instead of being left open.
asio::awaitable<void> give_up_stale(const CoopState& coop, std::string token,
                                    std::string session_id, bool host) {
  if (auto failed = co_await release_on_service(coop, std::move(token), session_id, host)) {
    commands_logger().warn("coop: failed to release the lobby on backend: {}", *failed);
  }
}

// Makes a lobby just made or joined on the service the current one, with its tasks. When the
// account changed or another lobby took the slot while the request was out, the lobby is given
// up on the service, in the name of the account that made it, instead of being left open.
asio::awaitable<LobbyState> keep_new_lobby(std::shared_ptr<CoopState> coop, std::string token,
                                           std::string account_id, ActiveLobby fresh) {
  // Both are read before the lambda moves fresh into the slot, and are still needed afterwards
  // when the lobby has to be given up.
  const bool host = fresh.is_host();
  const std::string session_id = fresh.session_id;
  // Compares with the account that was current before the request. On a difference the lobby is
  // released with the old token, which belongs to the account that made it.
  if (current_account_id(*coop) != account_id) {
    co_await give_up_stale(*coop, token, session_id, host);
    throw LobbyError("lobby.error.accountUnavailable");
  }
  std::optional<std::string> refused;
  auto snapshot = coop->with_lobby([&](std::optional<ActiveLobby>& lobby) -> LobbyState {
    // The callers' first check is out of date by now, since another create or join may have
    // finished during the request. Testing and filling the slot in one callback lets just one of
    // them win. The empty state returned here is never used, because refused is then set.
    if (lobby) {
      refused = already_in_lobby_error(*coop, *lobby);
      return {};
    }
    fresh.account_id = account_id;
    fresh.account_token = token;
    fresh.socket_task = ws::spawn_lobby_socket(coop, session_id);
    // Joined lobbies get a socket but no heartbeat.
    if (host) fresh.heartbeat_task = spawn_heartbeat(coop, session_id);
    lobby = std::move(fresh);
    auto state = state::lobby_state_snapshot(*lobby);
    coop->emit_lobby_state(state);
    return state;
  });
  // The release happens out here because it has to be awaited.
  if (refused) {
    co_await give_up_stale(*coop, token, session_id, host);
    throw LobbyError(*refused);
  }
  co_return snapshot;
}

// The HTTP status the service answered with, none when the request failed before an answer.
std::optional<std::uint16_t> answered_status(const net::http::HttpRequestError& failure) {
  using Kind = net::http::HttpRequestError::Kind;
  // Looks at the innermost failure, so a status wrapped in outer errors is still found. Other
  // kinds, such as a failed connection, give none.
  const auto& inner = failure.innermost();
  if (inner.kind() != Kind::Status && inner.kind() != Kind::StatusHinted) return std::nullopt;
  return inner.status();
}

bool is_server_error(std::uint16_t status) { return status >= 500 && status <= 599; }

}  // namespace

// Maps an answer in the 500 range to one translatable key: 503 gives
// lobby.error.serviceUnavailable. Other statuses, such as 404, and requests without an answer keep
// the failure's own text.
std::string service_unavailable_error(const net::http::HttpRequestError& failure) {
  const auto status = answered_status(failure);
  if (status && is_server_error(*status)) return "lobby.error.serviceUnavailable";
  return failure.what();
}

// Also sends the current state again, so a refused caller learns which lobby is in the way. It is
// called from within with_lobby callbacks, where the lobby reference is valid.
std::string already_in_lobby_error(const CoopState& coop, const ActiveLobby& lobby) {
  coop.emit_lobby_state(state::lobby_state_snapshot(lobby));
  return "lobby.join.alreadyInLobby";
}

// Without a token, the error tells an account that cannot be used right now from having none at
// all.
asio::awaitable<std::string> require_fernwick_account(const CoopState& coop) {
  if (auto token = co_await coop.services().ensure_token()) co_return *token;
  throw LobbyError(coop.services().has_account() ? "lobby.error.accountUnavailable"
                                                 : "lobby.error.signInRequired");
}

// Accepts 10 to 64 ASCII letters and digits and lowers the letters: "ABCDEF1234" becomes
// "abcdef1234". "abc-def-123" is refused for its hyphen and "abc123" for its length. Blanks are
// not trimmed, so a pasted space also makes the id invalid.
std::optional<std::string> normalize_session_id(std::string_view session_id) {
  if (session_id.size() < 10 || session_id.size() > 64) return std::nullopt;
  std::string id;
  for (char c : session_id) {
    // Lowering comes before the test below, which accepts lowercase letters and digits alone.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    id.push_back(c);
  }
  return id;
}

// Checks the slot twice: here, to avoid making a lobby that could not be kept, and again in
// keep_new_lobby after the request. A failed request changes nothing locally.
asio::awaitable<LobbyState> create_lobby(std::shared_ptr<CoopState> coop,
                                         std::string installation_id, api::LocalRuntime runtime,
                                         std::optional<api::CompatibilityPolicy> compatibility) {
  const auto token = co_await require_fernwick_account(*coop);
  // Remembered before the request so that keep_new_lobby can tell whether the account changed
  // while it was out.
  const auto account_id = current_account_id(*coop);
  const auto account = coop->services().current_account();
  const std::string host_name = account ? account->nickname : std::string();
  if (auto busy = coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
        return lobby ? std::optional(already_in_lobby_error(*coop, *lobby)) : std::nullopt;
      })) {
    throw LobbyError(*busy);
  }
  api::CreateLobbyResponse created;
  try {
    // Named apart from the co_await: g++ 12 destroys temporaries of an awaited expression twice.
    api::CreateLobbyRequest request{std::move(runtime), std::move(compatibility)};
    auto creating = coop->services().requests.create_lobby(token, std::move(request));
    created = co_await std::move(creating);
  } catch (const net::http::HttpRequestError& failure) {
    throw LobbyError(service_unavailable_error(failure));
  }
  // Kept in a named variable for the same reason as the request above: the call has temporaries
  // among its arguments.
  auto keep =
      keep_new_lobby(coop, token, account_id, hosted_lobby(created, installation_id, host_name));
  co_return co_await std::move(keep);
}

// Replaces a hosted lobby with a new one for another installation, under a new session id and the
// old compatibility policy. The new lobby is made first, then swapped in, and the old one closed
// last. If the creation fails, the old lobby and its tasks carry on untouched.
asio::awaitable<LobbyState> change_lobby_installation(std::shared_ptr<CoopState> coop,
                                                      std::string installation_id,
                                                      api::LocalRuntime runtime) {
  const auto token = co_await require_fernwick_account(*coop);
  const auto account = coop->services().current_account();
  const std::string host_name = account ? account->nickname : std::string();
  std::optional<std::pair<std::string, api::CompatibilityPolicy>> kept =
      coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
        // A joined lobby is treated like none: just the host may change the installation.
        if (!lobby || !lobby->is_host()) {
          return std::optional<std::pair<std::string, api::CompatibilityPolicy>>();
        }
        // Copies the id and policy out, as the lobby itself may be gone by the time the request
        // returns.
        return std::optional(std::pair(lobby->session_id, lobby->compatibility));
      });
  if (!kept) throw LobbyError("lobby.error.notFound");
  api::CreateLobbyResponse created;
  try {
    api::CreateLobbyRequest request{std::move(runtime), kept->second};
    auto creating = coop->services().requests.create_lobby(token, std::move(request));
    created = co_await std::move(creating);
  } catch (const net::http::HttpRequestError& failure) {
    throw LobbyError(service_unavailable_error(failure));
  }
  // Only the lobby this change started from is replaced; one that took its place meanwhile
  // stays, and the lobby just made is closed again.
  auto snapshot = coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || lobby->session_id != kept->first) return std::optional<LobbyState>();
    // The old tasks belong to the old session and must be stopped before the assignment below
    // discards their handles. The LAN watcher is taken out and cancelled separately.
    state::abort_lobby_tasks(*lobby);
    if (auto watcher = std::exchange(lobby->lan_watch_task, std::nullopt)) watcher->cancel();
    ActiveLobby hosted = hosted_lobby(created, installation_id, host_name);
    hosted.account_id = current_account_id(*coop);
    hosted.account_token = token;
    hosted.socket_task = ws::spawn_lobby_socket(coop, hosted.session_id);
    hosted.heartbeat_task = spawn_heartbeat(coop, hosted.session_id);
    lobby = std::move(hosted);
    auto state = state::lobby_state_snapshot(*lobby);
    coop->emit_lobby_state(state);
    return std::optional(state);
  });
  // An empty snapshot means the original lobby has left the slot, so the new one has no place and
  // is closed as its host.
  if (!snapshot) {
    co_await give_up_stale(*coop, token, created.session_id, true);
    throw LobbyError("lobby.error.notFound");
  }
  // The change is already complete at this point, so a failure to close the old lobby is logged
  // and the caller still gets the new state.
  if (auto failed = co_await release_on_service(*coop, token, kept->first, true)) {
    commands_logger().warn("coop: failed to close previous lobby after build change: {}", *failed);
  }
  co_return *snapshot;
}

// Fetches the lobby's current data and returns how long that request took, in milliseconds. An
// answer without a lobby leaves the local state alone and still returns the time.
asio::awaitable<std::uint32_t> refresh_lobby(std::shared_ptr<CoopState> coop,
                                             std::string session_id) {
  const auto token = co_await require_fernwick_account(*coop);
  // Started after the token is ready, so the time covers the lobby request and not a sign-in
  // refresh.
  const auto started = std::chrono::steady_clock::now();
  std::optional<api::LobbyInfo> info;
  try {
    info = co_await coop->services().requests.get_lobby(token, session_id);
  } catch (const net::http::HttpRequestError& failure) {
    throw LobbyError(service_unavailable_error(failure));
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
  if (info) {
    coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
      // The answer is dropped if the slot was emptied or holds another session by now.
      if (!lobby || lobby->session_id != session_id) return;
      state::apply_lobby_info(*lobby, *info);
      coop->emit_lobby_state(state::lobby_state_snapshot(*lobby));
    });
  }
  // Clamped before the cast, since a value above 4294967295 would otherwise wrap round to a small
  // one.
  co_return static_cast<std::uint32_t>(
      std::min<std::int64_t>(elapsed, std::numeric_limits<std::uint32_t>::max()));
}

// Joins in stages: normalize the id, check the slot, get a token, read the lobby, choose an
// installation, register, then store through keep_new_lobby. The first two need no network, so a
// malformed id or a lobby already open is answered before any request.
asio::awaitable<LobbyState> join_lobby(std::shared_ptr<CoopState> coop, std::string session_id) {
  const auto normalized = normalize_session_id(session_id);
  if (!normalized) throw LobbyError("lobby.error.notFound");
  if (auto busy = coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
        return lobby ? std::optional(already_in_lobby_error(*coop, *lobby)) : std::nullopt;
      })) {
    throw LobbyError(*busy);
  }
  const auto token = co_await require_fernwick_account(*coop);
  const auto account_id = current_account_id(*coop);
  std::optional<api::LobbyInfo> info;
  try {
    info = co_await coop->services().requests.get_lobby(token, *normalized);
  } catch (const net::http::HttpRequestError& failure) {
    throw LobbyError(service_unavailable_error(failure));
  }
  if (!info) throw LobbyError("lobby.error.notFound");
  if (info->status == api::LobbyStatus::kClosed) throw LobbyError("lobby.error.closed");
  // Picks the installation before registering, because its runtime is what the service compares.
  // Without a match, a runtime derived from the lobby's own is sent and installation_id stays
  // unset.
  auto chosen = coop->services().choose_installation(info->runtime);
  api::JoinLobbyRequest request{chosen ? chosen->second
                                       : api::local_runtime_from_lobby(info->runtime)};
  try {
    auto reply = co_await coop->services().requests.join_lobby(token, *normalized, request);
    // A refusal is an ordinary reply, not an HTTP failure. Its details go out as an event before
    // the error, which carries just the key.
    if (!reply.joined) {
      coop->emit_coop_event("lobby:join_rejected", reply.compatibility);
      throw LobbyError(api::mismatch_error_key(reply));
    }
    // The service accepted the player despite differences, so they are announced as warnings and
    // the join goes on.
    if (!reply.compatibility.mismatches.empty()) {
      coop->emit_coop_event("lobby:join_warnings", reply.compatibility);
    }
  } catch (const net::http::HttpRequestError& failure) {
    // A failed registration request does not end the join: the lobby is built below from the info
    // fetched earlier.
    commands_logger().warn("coop: join registration failed (continuing): {}", failure.what());
  }
  ActiveLobby joined;
  joined.session_id = *normalized;
  joined.server_address = info->connect.host;
  joined.host_name = info->host_name;
  joined.players = info->players;
  joined.runtime = info->runtime;
  joined.invite_url = info->invite_url;
  joined.compatibility = info->compatibility;
  joined.max_players = info->max_players;
  joined.player_count = info->player_count;
  joined.status = info->status;
  // Stays unset without a match; prepare_lobby_installation records one later.
  if (chosen) joined.installation_id = chosen->first;
  auto keep = keep_new_lobby(coop, token, account_id, std::move(joined));
  co_return co_await std::move(keep);
}

asio::awaitable<void> kick_lobby_player(std::shared_ptr<CoopState> coop, std::string uuid) {
  // The account first: without one the answer says so whatever the lobby.
  const auto token = co_await require_fernwick_account(*coop);
  // Yields no id for a joined lobby, so a guest's kick gets the same answer as having no lobby.
  const auto session_id = coop->with_lobby([](std::optional<ActiveLobby>& lobby) {
    return lobby && lobby->is_host() ? std::optional(lobby->session_id) : std::nullopt;
  });
  if (!session_id) throw LobbyError("lobby.error.notFound");
  try {
    co_await coop->services().requests.kick_player(token, *session_id, uuid);
  } catch (const net::http::HttpRequestError& failure) {
    throw LobbyError(service_unavailable_error(failure));
  }
  // Runs after the service accepted, so a failed kick leaves the list as it was. The count is
  // taken from the list again: three players with one match become two. If the uuid is not listed,
  // the list stays the same and the state is still announced.
  coop->with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || lobby->session_id != *session_id) return;
    std::erase_if(lobby->players, [&](const api::LobbyPlayer& p) { return p.uuid == uuid; });
    lobby->player_count = static_cast<std::uint32_t>(lobby->players.size());
    coop->emit_lobby_state(state::lobby_state_snapshot(*lobby));
  });
}

// Asks whether the service answers, not whether it accepts the account: 401 counts as online,
// while 503 or no answer at all counts as offline. The token may be absent and is passed on as it
// is.
asio::awaitable<bool> coop_service_online(std::shared_ptr<CoopState> coop) {
  auto token = co_await coop->services().ensure_token();
  try {
    co_await coop->services().requests.health(std::move(token));
  } catch (const net::http::HttpRequestError& failure) {
    const auto status = answered_status(failure);
    co_return status && !is_server_error(*status);
  }
  co_return true;
}

// Empties the slot first and tells the service afterwards, so other tasks see no lobby while the
// request is out and a second call returns at once. A missing token or a failed request does not
// bring the lobby back. The empty state is announced last.
asio::awaitable<void> release_lobby(std::shared_ptr<CoopState> coop) {
  auto taken = coop->with_lobby(
      [](std::optional<ActiveLobby>& lobby) { return std::exchange(lobby, std::nullopt); });
  if (!taken) co_return;
  state::abort_lobby_tasks(*taken);
  if (auto token = co_await coop->services().ensure_token()) {
    if (auto failed =
            co_await release_on_service(*coop, *token, taken->session_id, taken->is_host())) {
      commands_logger().warn("coop: failed to release the lobby on backend: {}", *failed);
    }
  }
  coop->emit_lobby_state(std::nullopt);
}

// Like release_lobby, but uses the token stored with the lobby, because ensure_token would now
// speak for the new account.
asio::awaitable<void> on_account_changed(std::shared_ptr<CoopState> coop) {
  if (!coop->get_lobby_state()) co_return;
  logger().info("coop: account changed, leaving the current lobby");
  auto taken = coop->with_lobby(
      [](std::optional<ActiveLobby>& lobby) { return std::exchange(lobby, std::nullopt); });
  // The lobby may have been released between the check above and this exchange, so the result is
  // tested again.
  if (!taken) co_return;
  state::abort_lobby_tasks(*taken);
  // The lobby belongs to the account that opened or joined it: its token releases it.
  if (!taken->account_token.empty()) {
    if (auto failed = co_await release_on_service(*coop, taken->account_token, taken->session_id,
                                                  taken->is_host())) {
      commands_logger().warn("coop: failed to release the lobby on backend: {}", *failed);
    }
  }
  coop->emit_lobby_state(std::nullopt);
}

// Stops the tasks and the LAN watcher and tells the service, but leaves the lobby in its slot and
// announces nothing. The id and role are copied out first, since the callback cannot await the
// release.
asio::awaitable<void> release_lobby_on_exit(std::shared_ptr<CoopState> coop) {
  auto held = coop->with_lobby([](std::optional<ActiveLobby>& lobby) {
    if (!lobby) return std::optional<std::pair<std::string, bool>>();
    state::abort_lobby_tasks(*lobby);
    if (auto watcher = std::exchange(lobby->lan_watch_task, std::nullopt)) watcher->cancel();
    return std::optional(std::pair(lobby->session_id, lobby->is_host()));
  });
  if (!held) co_return;
  auto token = co_await coop->services().ensure_token();
  if (!token) co_return;
  if (auto failed = co_await release_on_service(*coop, *token, held->first, held->second)) {
    logger().warn("coop: failed to release the lobby on exit: {}", *failed);
  }
}

// Loops without an exit of its own, so it runs until its task is aborted or an unhandled exception
// leaves it. The pause comes first, which puts the first heartbeat one interval after the start.
asio::awaitable<void> run_lobby_heartbeat(std::shared_ptr<CoopState> coop, std::string session_id) {
  asio::steady_timer pause(co_await asio::this_coro::executor);
  for (;;) {
    pause.expires_after(coop->pause(kHeartbeatEvery));
    co_await pause.async_wait(asio::use_awaitable);
    // Asked for in each round, because a token kept from the start could expire during a long
    // lobby.
    auto token = co_await coop->services().ensure_token();
    if (!token) {
      logger().warn("coop: heartbeat skipped, no account session");
      // A missing token or a failed request costs one beat; the next round tries again after the
      // usual pause.
      continue;
    }
    try {
      co_await coop->services().requests.heartbeat(*token, session_id);
    } catch (const net::http::HttpRequestError& failure) {
      logger().warn("coop: heartbeat failed: {}", failure.what());
    }
  }
}

}  // namespace fernwick::coop::lobby
