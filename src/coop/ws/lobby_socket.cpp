/*
 * Keeps the current lobby in step with the backend over a websocket. A coroutine loop makes one
 * connection attempt at a time, and each attempt subscribes and then feeds incoming text to the
 * message handler until the lobby ends, the task is cancelled or the connection breaks. After a
 * break it pauses, reads the lobby over REST to catch up and connects again. All changes go
 * through the shared state's with_lobby and compare the session id first, because the user may
 * have left or switched lobbies while a request, read or pause was suspended.
 */
#include "coop/ws/lobby_socket.h"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "net/http/http_error.h"
#include "net/websocket/reconnect_jitter.h"
#include "net/websocket/websocket.h"
#include "serde/json.h"
#include "util/text/utf8.h"

namespace fernwick::coop::ws {
namespace {

namespace asio = boost::asio;
using state::ActiveLobby;
using state::CoopState;

constexpr auto kFirstBackoff = std::chrono::milliseconds(1000);
constexpr auto kLargestBackoff = std::chrono::milliseconds(30000);
constexpr std::uint16_t kKickedCloseCode = 4403;

spdlog::logger& logger() { return log::logger("coop::ws"); }

struct SubscribeMessage {
  std::string session_id;
  std::string token;
  std::string type;
};

// How one connection attempt ended.
struct AttemptEnd {
  // kStop ends the task for good. The other two lead to a retry and differ only in the log text
  // and in how the back-off moves.
  enum class Kind : std::uint8_t { kStop, kConnectFailed, kDropped };
  Kind kind = Kind::kStop;
  std::string text;
};

std::string without_dashes_lower(std::string_view text) {
  std::string out = util::text::ascii_lower(text);
  std::erase(out, '-');
  return out;
}

// Ends the lobby with this session id; answers whether it was the current one.
bool end_lobby(CoopState& coop, const std::string& session_id, bool kicked) {
  return coop.with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || lobby->session_id != session_id) return false;
    ActiveLobby ended = std::move(*lobby);
    lobby.reset();
    state::stop_tasks_of_ended_lobby(ended);
    logger().info(kicked ? "coop: removed from the lobby by the host"
                         : "coop: lobby closed by backend");
    if (kicked) coop.emit_json("lobby:kicked", "null");
    coop.emit_lobby_state(std::nullopt);
    return true;
  });
}

asio::awaitable<AttemptEnd> connect_and_listen(std::shared_ptr<CoopState> coop,
                                               std::shared_ptr<state::TaskControl> control,
                                               const std::string& session_id) {
  const auto& services = coop->services();
  // Asked for on every attempt, so a reconnect does not depend on the token of an earlier one. The
  // same token goes into the upgrade header and the subscribe message.
  auto token = co_await services.ensure_token();
  if (!token) co_return AttemptEnd{AttemptEnd::Kind::kConnectFailed, "connect: no account session"};
  net::websocket::ConnectOptions options;
  options.url = services.socket_url;
  options.headers.emplace_back("Authorization", "Bearer " + *token);
  options.proxy = services.proxy();
  options.host_map = services.host_map;
  auto opened = co_await net::websocket::WebSocket::connect(std::move(options));
  if (!opened) {
    const bool upgrade = opened.error().stage == net::websocket::ConnectFailure::Stage::kUpgrade;
    co_return AttemptEnd{AttemptEnd::Kind::kConnectFailed,
                         (upgrade ? "upgrade: " : "connect: ") + opened.error().message};
  }
  auto socket = *opened;
  // Cancelling aborts the socket so that a suspended read can end. The hook holds it weakly, so it
  // neither prolongs the socket's life nor touches one that is already gone.
  control->on_cancel([weak = std::weak_ptr(socket)] {
    if (auto open = weak.lock()) open->abort();
  });
  // A failed subscribe counts as a failed connect, so the back-off grows even though the socket
  // had opened.
  if (auto failed = co_await socket->send_text(subscribe_message(session_id, *token))) {
    co_return AttemptEnd{AttemptEnd::Kind::kConnectFailed, "subscribe: " + *failed};
  }
  logger().info("coop: subscribed to lobby updates");
  for (;;) {
    auto message = co_await socket->read();
    // Checked before the result is looked at, so an aborted read ends the task instead of being
    // reported as a drop and retried.
    if (control->cancelled()) co_return AttemptEnd{};
    if (!message) {
      const auto& end = message.error();
      // Only this close code means a kick. Any other close, such as a normal 1000, is a drop and
      // leads to a reconnect.
      if (end.closed && end.code == kKickedCloseCode) {
        on_kicked(*coop, session_id);
        co_return AttemptEnd{};
      }
      co_return AttemptEnd{AttemptEnd::Kind::kDropped,
                           end.closed ? std::string("stream ended") : end.message};
    }
    if (!message->text) continue;
    if (handle_lobby_message(*coop, session_id, message->data) == MessageOutcome::kStop) {
      co_return AttemptEnd{};
    }
  }
}

asio::awaitable<void> resynchronise(CoopState& coop, const std::string& session_id) {
  auto token = co_await coop.services().ensure_token();
  if (!token) {
    logger().warn("coop: lobby resync skipped, no account session");
    co_return;
  }
  std::optional<api::LobbyInfo> info;
  try {
    info = co_await coop.services().requests.get_lobby(*token, session_id);
  } catch (const net::http::HttpRequestError& failure) {
    logger().warn("coop: lobby resync failed: {}", failure.what());
    co_return;
  }
  // No record is treated like a closed one, whereas the missing session and failed request above
  // leave the lobby untouched for the next round.
  if (!info || info->status == api::LobbyStatus::kClosed) {
    on_lobby_closed_by_backend(coop, session_id);
    co_return;
  }
  coop.with_lobby([&](std::optional<ActiveLobby>& lobby) {
    // The lobby may have changed while the request was under way, so the answer is applied only if
    // it is still the one asked about.
    if (!lobby || lobby->session_id != session_id) return;
    state::apply_lobby_info(*lobby, *info);
    coop.emit_lobby_state(state::lobby_state_snapshot(*lobby));
  });
}

}  // namespace
}  // namespace fernwick::coop::ws

// The specialisation has to sit outside the ws namespace and ahead of subscribe_message, whose
// to_json call needs it. The record type is still reachable by this qualified name although it is
// declared in an unnamed namespace.
template <>
struct fernwick::serde::Record<fernwick::coop::ws::SubscribeMessage> {
  using T = fernwick::coop::ws::SubscribeMessage;
  static constexpr std::string_view name = "SubscribeMessage";
  static constexpr auto fields = std::tuple{field("session_id", &T::session_id),
                                            field("token", &T::token), field("type", &T::type)};
};

namespace fernwick::coop::ws {

std::string subscribe_message(const std::string& session_id, const std::string& token) {
  return serde::to_json(SubscribeMessage{session_id, token, "COOP_SUBSCRIBE"});
}

bool lobby_has_current_user(const CoopState& coop, const std::vector<api::LobbyPlayer>& players) {
  const auto account = coop.services().current_account();
  if (!account) return false;
  const auto id = without_dashes_lower(account->id);
  return std::ranges::any_of(players, [&](const api::LobbyPlayer& player) {
    // An empty account id is not compared, since it would match any player whose uuid is empty
    // too; the name decides then. Otherwise "AB-12" and "ab12" count as the same id.
    if (!id.empty() && without_dashes_lower(player.uuid) == id) return true;
    return util::text::equals_ascii_ci(player.name, account->nickname);
  });
}

void on_lobby_closed_by_backend(CoopState& coop, const std::string& session_id) {
  end_lobby(coop, session_id, false);
}

void on_kicked(CoopState& coop, const std::string& session_id) {
  end_lobby(coop, session_id, true);
}

MessageOutcome handle_lobby_message(CoopState& coop, const std::string& session_id,
                                    const std::string& text) {
  api::CoopWsMessage message;
  try {
    message = serde::from_json<api::CoopWsMessage>(text);
  } catch (const std::exception&) {
    // Text that does not parse is skipped, so one odd message does not cost the connection.
    return MessageOutcome::kReadOn;
  }
  if (message.type != "COOP_LOBBY_UPDATE" || message.session_id != session_id) {
    return MessageOutcome::kReadOn;
  }
  if (message.status == api::LobbyStatus::kClosed) {
    on_lobby_closed_by_backend(coop, session_id);
    return MessageOutcome::kStop;
  }
  // Decided under the lock; the kick itself takes the lock again.
  enum class Step : std::uint8_t { kReadOn, kStop, kKicked };
  const Step step = coop.with_lobby([&](std::optional<ActiveLobby>& lobby) {
    if (!lobby || lobby->session_id != session_id) return Step::kStop;
    // An update may be partial: a field that is absent keeps its present value.
    if (message.status) lobby->status = *message.status;
    if (message.player_count) lobby->player_count = *message.player_count;
    if (message.players) {
      // A player list without the user is also taken as a kick, except for the host. The step is
      // only returned here, and neither connected_players nor a snapshot follows, as the lobby is
      // about to end.
      const bool removed = !lobby->is_host() && !lobby_has_current_user(coop, *message.players);
      lobby->players = *message.players;
      if (removed) return Step::kKicked;
    }
    if (message.connected_players) lobby->connected_players = message.connected_players;
    coop.emit_lobby_state(state::lobby_state_snapshot(*lobby));
    return Step::kReadOn;
  });
  if (step == Step::kKicked) on_kicked(coop, session_id);
  return step == Step::kReadOn ? MessageOutcome::kReadOn : MessageOutcome::kStop;
}

asio::awaitable<void> run_lobby_socket(std::shared_ptr<CoopState> coop,
                                       std::shared_ptr<state::TaskControl> control,
                                       std::string session_id) {
  auto backoff = kFirstBackoff;
  asio::steady_timer wait(co_await asio::this_coro::executor);
  for (;;) {
    const auto end = co_await connect_and_listen(coop, control, session_id);
    if (end.kind == AttemptEnd::Kind::kStop || control->cancelled()) co_return;
    if (end.kind == AttemptEnd::Kind::kConnectFailed) {
      logger().warn("coop: lobby websocket connect failed: {}", end.text);
      // Doubled before the pause, so failures in a row wait from 2000, 4000, 8000, 16000 and then
      // 30000 ms, as 32000 is capped. Jitter comes on top of the cap.
      backoff = std::min(backoff * 2, kLargestBackoff);
    } else {
      logger().warn("coop: lobby websocket dropped: {}", end.text);
      // A drop means the subscription had been sent, so the next pause starts from 1000 ms again.
      backoff = kFirstBackoff;
    }
    if (!coop->lobby_still_current(session_id)) co_return;
    wait.expires_after(
        coop->pause(backoff + net::websocket::reconnect_jitter(std::chrono::system_clock::now())));
    co_await wait.async_wait(asio::use_awaitable);
    // Asked again because the lobby can end or be replaced during the pause.
    if (!coop->lobby_still_current(session_id)) co_return;
    co_await resynchronise(*coop, session_id);
  }
}

state::TaskHandle spawn_lobby_socket(const std::shared_ptr<CoopState>& coop,
                                     std::string session_id) {
  return state::TaskHandle::spawn(
      coop->services().executor, "coop lobby websocket",
      [coop, session_id = std::move(session_id)](std::shared_ptr<state::TaskControl> control) {
        // The coroutine takes its arguments by value, so its frame owns the session id that the
        // nested coroutines refer to.
        return run_lobby_socket(coop, std::move(control), session_id);
      });
}

}  // namespace fernwick::coop::ws
