/*
 * Plays the co-op service with a REST server, an event socket and a tunnel server that share
 * lobbies, host tokens and player ports under mutex_. Creating a lobby records its host token; the
 * host then authenticates on the tunnel with it, which opens a loopback port whose connections are
 * relayed to the host as streams. Tests find that port through player_port and steer the event
 * sockets through one command queue per connection. Waiting threads sleep on changed_, so a change
 * they wait for has to notify it.
 */
#include "support/fakes/fake_coop_service.h"

#include <memory>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include "support/no_throw.h"

namespace fernwick::test {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using nlohmann::json;
using tcp = asio::ip::tcp;

// The lobby's runtime as the service records it from the host's: its kind decided by what the
// host runs, absent parts filled in.
json lobby_runtime_of(const std::string& body) {
  // This default stands when the body is not JSON or has no "runtime"; the parse is told not to
  // throw and gives a discarded value, which is not an object.
  json runtime = {{"mc_version", "1.20.1"}};
  const auto request = json::parse(body, nullptr, false);
  if (request.is_object() && request.contains("runtime")) runtime = request["runtime"];
  const bool modpack = runtime.contains("modpack") && !runtime["modpack"].is_null();
  const bool loader = runtime.contains("loader") && !runtime["loader"].is_null() &&
                      runtime["loader"].value("type", "vanilla") != "vanilla";
  // A modpack outranks a loader: a runtime with both is "modpack", one with only a non-vanilla
  // loader is "loader", and a loader of type "vanilla" or none gives "vanilla".
  runtime["kind"] = modpack ? "modpack" : loader ? "loader" : "vanilla";
  if (!runtime.contains("loader")) runtime["loader"] = nullptr;
  if (!runtime.contains("modpack")) runtime["modpack"] = nullptr;
  if (!runtime.contains("mods")) runtime["mods"] = json::array();
  return runtime;
}

// Deriving the token from the session id makes the one sent to the host equal the one kept in
// host_tokens_.
std::string host_token_of(const std::string& session_id) { return "host-secret-" + session_id; }

// The created lobby's answer, as the service writes it.
std::string created_lobby(const std::string& session_id, const json& runtime) {
  // The arguments are numbered because the session id is used several times. The runtime goes in
  // unquoted, as it is already JSON text.
  return fmt::format(
      R"({{"session_id":"{0}","host_token":"{3}","invite_url":"https://fernwick.app/join/{0}",)"
      R"("connect":{{"host":"{0}.play.fernwick.app","port":25565}},)"
      R"("tunnel_control_url":"{2}/api/v1/coop/tunnel/{0}",)"
      R"("runtime":{1},"max_players":8}})",
      session_id, runtime.dump(), FakeCoopService::kTunnelOrigin, host_token_of(session_id));
}

// The 4-byte big-endian length, then the JSON, as the tunnel server starts every player stream.
std::string stream_preamble() {
  const std::string body = R"({"peer_ip":"127.0.0.1"})";
  std::string out(4, '\0');
  // The highest byte goes first, with shifts of 24, 16, 8 and 0. The body is 23 bytes long, so the
  // prefix is 00 00 00 17 in hex.
  for (int i = 0; i < 4; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<char>((body.size() >> (8 * (3 - i))) & 0xff);
  return out + body;
}

using StreamPtr = std::shared_ptr<net::yamux::Stream>;
using SocketPtr = std::shared_ptr<tcp::socket>;

asio::awaitable<void> player_to_host(SocketPtr player, StreamPtr stream) {
  char buffer[16384];
  for (;;) {
    auto [error, size] = co_await player->async_read_some(asio::buffer(buffer), kNoThrow);
    // Bytes that were read are passed on before the error is looked at, so nothing received is
    // lost at the end. A failed write ends the copy without the half-close.
    if (size > 0 && co_await stream->write(std::string_view(buffer, size))) co_return;
    if (error) break;
  }
  // Closes only the sending half of the stream, so the host can still finish its answer to the
  // player.
  stream->close_write();
}

asio::awaitable<void> host_to_player(SocketPtr player, StreamPtr stream) {
  char buffer[16384];
  for (;;) {
    auto got = co_await stream->read_some(buffer);
    if (!got || *got == 0) break;
    auto [error, size] = co_await asio::async_write(*player, asio::buffer(buffer, *got), kNoThrow);
    if (error) co_return;
  }
  // Shuts down only the sending side: the player sees the end of the host's data but may go on
  // sending. The error is dropped because the player may already be gone.
  boost::system::error_code ignored;
  player->shutdown(tcp::socket::shutdown_send, ignored);
}

// One player's connection, copied both ways with half-close until both sides finished.
asio::awaitable<void> relay_player(SocketPtr player, StreamPtr stream) {
  // The && waits for both directions. Each holds the socket and stream by shared pointer, so they
  // live until the slower one ends.
  co_await (player_to_host(player, stream) && host_to_player(player, stream));
}

// Every connection to `players` becomes a stream to the host; the host hears the new count.
asio::awaitable<void> admit_players(TunnelPeer& peer, tcp::acceptor& players) {
  std::uint32_t count = 0;
  for (;;) {
    auto [error, socket] = co_await players.async_accept(kNoThrow);
    if (error) co_return;
    auto opened = co_await peer.yamux().open();
    if (!opened) co_return;
    auto stream = std::make_shared<net::yamux::Stream>(std::move(*opened));
    // The preamble is written before the relay starts, so it comes ahead of any player bytes on
    // the stream.
    if (co_await stream->write(stream_preamble())) co_return;
    co_await peer.send_text(fmt::format(R"({{"type":"players","count":{}}})", ++count));
    // The relay is detached, not awaited; otherwise a second player could not be admitted until
    // the first had left.
    asio::co_spawn(players.get_executor(),
                   relay_player(std::make_shared<tcp::socket>(std::move(socket)), stream),
                   asio::detached);
  }
}

// Ends when the host's session ends (it opens no streams of its own).
asio::awaitable<void> until_host_gone(TunnelPeer& peer) {
  // Accepting is only a way to notice the end: a stream that did arrive would be dropped, and a
  // failed accept finishes the loop.
  for (;;) {
    auto accepted = co_await peer.yamux().accept();
    if (!accepted) co_return;
  }
}

}  // namespace

FakeCoopService::FakeCoopService()
    : rest_({.threads = 4}), tunnel_([this](TunnelPeer& peer) { return serve_tunnel(peer); }) {
  rest_.on("*", std::string(kPrefix) + "/*").reply_with([this](const RecordedRequest& request) {
    return answer(request);
  });
  socket_.on_connection([this](FakeWebSocketPeer& peer) {
    auto subscribe = peer.read();
    if (!subscribe) return;
    int number = 0;
    {
      // The subscription and its queue are added under one lock, so a test that wait_subscribed
      // has released can push at once and reach this connection. Indexing queues_ creates the
      // empty queue.
      std::lock_guard lock(mutex_);
      subscribes_.push_back(*subscribe);
      number = next_connection_++;
      queues_[number];
      changed_.notify_all();
    }
    for (;;) {
      Command command;
      {
        std::unique_lock lock(mutex_);
        // Stopping is checked before the queue, so commands still queued at shutdown are not sent.
        changed_.wait(lock, [&] { return stopping_ || !queues_[number].empty(); });
        if (stopping_) break;
        // The command is moved out so that the send below runs without the lock, and a slow peer
        // does not hold up the others.
        command = std::move(queues_[number].front());
        queues_[number].pop_front();
      }
      if (command.kind == Command::Kind::kText) {
        peer.send_text(command.text);
        continue;
      }
      if (command.kind == Command::Kind::kClose) {
        peer.close(command.code);
      } else {
        peer.drop();
      }
      // A close or drop ends the connection, so commands queued behind it are discarded with the
      // queue.
      break;
    }
    std::lock_guard lock(mutex_);
    queues_.erase(number);
  });
}

// Wakes the socket handlers, which would otherwise wait for a command for ever. The lock is
// released when the body ends, before the members are destroyed, so the handlers can take it again
// to leave.
FakeCoopService::~FakeCoopService() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
}

std::string FakeCoopService::host_map_text() const {
  // The tunnel's pair first: the first pair of an origin wins.
  return fmt::format("{}={};https://api.fernwick.app={};wss://api.fernwick.app={}", kTunnelOrigin,
                     tunnel_.url(""), rest_.url(""), socket_.url(""));
}

asio::awaitable<void> FakeCoopService::serve_tunnel(TunnelPeer& peer) {
  const auto auth = co_await peer.read_text();
  const auto message = json::parse(auth.value_or(""), nullptr, false);
  std::string session_id;
  bool accepted = false;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the check, so tests also see refused attempts; a connection that sent
    // nothing is recorded as an empty text.
    tunnel_auths_.push_back(auth.value_or(""));
    if (message.is_object() && message.value("type", "") == "auth") {
      session_id = message.value("session_id", "");
      const auto token = host_tokens_.find(session_id);
      accepted = token != host_tokens_.end() && message.value("host_token", "") == token->second;
    }
  }
  if (!accepted) {
    co_await peer.send_text(R"({"type":"auth_error","message":"unknown lobby or host token"})");
    co_return;
  }
  co_await peer.send_text(R"({"type":"auth_ok"})");
  // Port 0 lets the system pick a free port, so several lobbies can be open at once. The acceptor
  // is already listening when the port is published below.
  tcp::acceptor players(co_await asio::this_coro::executor,
                        tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  {
    std::lock_guard lock(mutex_);
    player_ports_[session_id] = players.local_endpoint().port();
    changed_.notify_all();
  }
  // The || ends with whichever finishes first and cancels the other, so the host's departure also
  // stops the accepting. Only then is the port withdrawn.
  co_await (admit_players(peer, players) || until_host_gone(peer));
  std::lock_guard lock(mutex_);
  player_ports_.erase(session_id);
}

// Stores or replaces the lobby's answer only. It adds no host token, so this alone does not let a
// host authenticate on the tunnel.
void FakeCoopService::put_lobby(const std::string& session_id, std::string lobby_info_json) {
  std::lock_guard lock(mutex_);
  lobbies_[session_id] = std::move(lobby_info_json);
}

bool FakeCoopService::has_lobby(const std::string& session_id) const {
  std::lock_guard lock(mutex_);
  return lobbies_.contains(session_id);
}

void FakeCoopService::broadcast(Command command) {
  std::lock_guard lock(mutex_);
  // Each open connection gets its own copy. One that subscribes later starts with an empty queue
  // and misses it.
  for (auto& [number, queue] : queues_) queue.push_back(command);
  changed_.notify_all();
}

void FakeCoopService::set_join_answer(std::string join_result_json) {
  std::lock_guard lock(mutex_);
  join_answer_ = std::move(join_result_json);
}

void FakeCoopService::push(const std::string& text) { broadcast({Command::Kind::kText, text, 0}); }

void FakeCoopService::close_all(std::uint16_t code) {
  broadcast({Command::Kind::kClose, {}, code});
}

void FakeCoopService::drop_all() { broadcast({Command::Kind::kDrop, {}, 0}); }

std::vector<std::string> FakeCoopService::subscribes() const {
  std::lock_guard lock(mutex_);
  return subscribes_;
}

bool FakeCoopService::wait_subscribed(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // Counts subscriptions since the start, including closed connections, so a test of a reconnect
  // waits for 2. Gives false when the limit passes first.
  return changed_.wait_for(lock, limit, [&] { return subscribes_.size() >= count; });
}

std::vector<std::string> FakeCoopService::tunnel_auths() const {
  std::lock_guard lock(mutex_);
  return tunnel_auths_;
}

std::optional<std::uint16_t> FakeCoopService::player_port(const std::string& server_address,
                                                          std::chrono::milliseconds limit) const {
  std::optional<std::uint16_t> port;
  std::unique_lock lock(mutex_);
  // The address leads to a lobby through its "connect" host, and the lobby's id leads to the port.
  // Both must exist, so the wait lasts until the host's tunnel is accepted; if the limit passes
  // first, the answer stays empty.
  changed_.wait_for(lock, limit, [&] {
    for (const auto& [id, lobby] : lobbies_) {
      const auto info = json::parse(lobby, nullptr, false);
      const auto found = player_ports_.find(id);
      if (found != player_ports_.end() && info.is_object() &&
          info.value("connect", json::object()).value("host", "") == server_address) {
        port = found->second;
        return true;
      }
    }
    return false;
  });
  return port;
}

std::vector<std::string> FakeCoopService::calls() const {
  std::vector<std::string> out;
  for (const auto& request : rest_.requests()) {
    out.push_back(request.method + " " + request.path.substr(kPrefix.size()));
  }
  return out;
}

FakeResponse FakeCoopService::answer(const RecordedRequest& request) {
  // The route matches only paths below kPrefix, so the prefix can be cut off by length.
  const std::string path = request.path.substr(kPrefix.size());
  std::lock_guard lock(mutex_);
  if (request.method == "GET" && path == "/lobbies/health") return FakeResponse::json("{}");
  if (request.method == "POST" && path == "/lobbies") {
    // The number is padded to six digits, so 1 gives "lobby000001".
    const auto id = fmt::format("lobby{:06}", ++next_lobby_);
    const auto runtime = lobby_runtime_of(request.body);
    host_tokens_[id] = host_token_of(id);
    lobbies_[id] = fmt::format(
        R"({{"session_id":"{0}","status":"WAITING","runtime":{1},"host_name":"Host","player_count":1,"connect":{{"host":"{0}.play.fernwick.app","port":25565}}}})",
        id, runtime.dump());
    return FakeResponse::json(created_lobby(id, runtime), 201);
  }
  // For "/lobbies/lobby000001/kick" the rest is "lobby000001/kick", which splits into the id
  // "lobby000001" and the action "kick". Without a second slash the action is empty and the
  // request concerns the lobby itself.
  const auto rest = path.substr(std::string_view("/lobbies/").size());
  const auto slash = rest.find('/');
  const auto id = rest.substr(0, slash);
  const auto action = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  auto lobby = lobbies_.find(id);
  // Checked before the action, so an unknown or deleted lobby gives 404 for every call on it.
  if (lobby == lobbies_.end()) return FakeResponse::status_only(404);
  if (request.method == "GET" && action.empty()) return FakeResponse::json(lobby->second);
  if (request.method == "DELETE" && action.empty()) {
    lobbies_.erase(lobby);
    return FakeResponse::status_only(204);
  }
  if (request.method == "POST" && action == "join") {
    // The same answer serves every lobby, as last given to set_join_answer.
    return FakeResponse::json(join_answer_);
  }
  if (request.method == "POST" &&
      (action == "leave" || action == "heartbeat" || action == "kick")) {
    // Acknowledged without changing any state; a test sees these requests through calls().
    return FakeResponse::status_only(204);
  }
  return FakeResponse::status_only(404);
}

}  // namespace fernwick::test
