#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_http_server.h"
#include "support/fake_websocket_server.h"
#include "support/fakes/fake_tunnel_server.h"

namespace fernwick::test {

/// A loopback co-op service: its REST interface under /api/v1/coop/public and its lobby
/// websocket at /api/v1/coop/connect, reached through the host map like the real one.
///
/// REST, unless a test scripts a route of its own with rest().on(...): POST lobbies creates a
/// lobby ("lobby000001", ...) running what the host sent (its kind decided as the service
/// does) and answers it; GET lobbies/{id} answers a stored lobby (404
/// otherwise); DELETE lobbies/{id}, POST .../leave, .../heartbeat and .../kick answer 204 and
/// drop or change the stored lobby; POST .../join admits the player; GET lobbies/health is 200.
///
/// Websocket: each connection reads the subscribe message, then sends what the test pushes,
/// in order, until the client goes or the test closes it.
///
/// Tunnel: a created lobby's `tunnel_control_url` leads to the service's tunnel endpoint (on a
/// port of the service's host of its own, so the host map tells it from the lobby websocket). A
/// host that authenticates with the lobby's session id and host token gets "auth_ok"; then the
/// lobby's players reach its LAN world through `player_port(server address)`: every TCP
/// connection there becomes one Yamux stream to the host (preamble, then both directions), and
/// the service tells the host the new number of players. Any other authentication is refused.
class FakeCoopService {
 public:
  FakeCoopService();
  ~FakeCoopService();
  FakeCoopService(const FakeCoopService&) = delete;
  FakeCoopService& operator=(const FakeCoopService&) = delete;

  /// "https://api.fernwick.app=http://...;wss://api.fernwick.app=ws://...;" and the tunnel's.
  [[nodiscard]] std::string host_map_text() const;

  FakeHttpServer& rest() { return rest_; }
  [[nodiscard]] const FakeHttpServer& rest() const { return rest_; }
  FakeWebSocketServer& socket() { return socket_; }
  [[nodiscard]] const FakeWebSocketServer& socket() const { return socket_; }

  /// Stores a lobby as GET lobbies/{id} answers it (a LobbyInfo object).
  void put_lobby(const std::string& session_id, std::string lobby_info_json);
  [[nodiscard]] bool has_lobby(const std::string& session_id) const;
  /// What POST lobbies/{id}/join answers (a JoinResult object); compatible by default.
  void set_join_answer(std::string join_result_json);

  /// Sends a text message on every subscribed connection.
  void push(const std::string& text);
  /// Closes every subscribed connection with this code.
  void close_all(std::uint16_t code);
  /// Cuts every subscribed connection without a close frame.
  void drop_all();
  /// The subscribe messages received, in order.
  [[nodiscard]] std::vector<std::string> subscribes() const;
  bool wait_subscribed(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  /// The authentication texts the tunnel endpoint received, in order.
  [[nodiscard]] std::vector<std::string> tunnel_auths() const;
  /// Where the players of the lobby with this server address (its `connect.host`) connect, once
  /// its host's tunnel is up; none when it did not come up within `limit`.
  [[nodiscard]] std::optional<std::uint16_t> player_port(
      const std::string& server_address,
      std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

  /// The paths of the REST requests so far, each as "METHOD /path", in order.
  [[nodiscard]] std::vector<std::string> calls() const;

  /// The REST base as the launcher names it.
  static constexpr std::string_view kPrefix = "/api/v1/coop/public";
  /// The origin of the created lobbies' tunnel addresses: a port of the service's host of its
  /// own, which the host map sends to the tunnel endpoint.
  static constexpr std::string_view kTunnelOrigin = "wss://api.fernwick.app:8443";

 private:
  struct Command {
    enum class Kind : std::uint8_t { kText, kClose, kDrop } kind;
    std::string text;
    std::uint16_t code = 0;
  };
  void broadcast(Command command);
  FakeResponse answer(const RecordedRequest& request);
  boost::asio::awaitable<void> serve_tunnel(TunnelPeer& peer);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, std::string> lobbies_;
  std::string join_answer_ =
      R"({"joined":true,"status":"WAITING","runtime":{"kind":"vanilla","mc_version":"1.20.1","loader":null,"modpack":null,"mods":[]},"compatibility":{"compatible":true,"mismatches":[],"checked":true}})";
  std::vector<std::string> subscribes_;
  std::map<std::string, std::string> host_tokens_;  // by session id
  std::vector<std::string> tunnel_auths_;
  std::map<std::string, std::uint16_t> player_ports_;  // by session id, while the tunnel is up
  // One queue per subscribed connection, by connection number.
  std::map<int, std::deque<Command>> queues_;
  int next_connection_ = 0;
  int next_lobby_ = 0;
  FakeHttpServer rest_;
  FakeWebSocketServer socket_;
  FakeTunnelServer tunnel_;
};

}  // namespace fernwick::test
