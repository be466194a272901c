/*
 * Runs the host's lobby from creation to release, with the real tunnel session placed into the
 * co-op harness through its real_tunnel hook. Creating the lobby comes first; announcing the LAN
 * world then starts the tunnel, whose states are kept in the lobby and sent out as events. The
 * first test carries bytes from a fake tunnel server to an echo server standing for the game and
 * back. The second makes the tunnel fail at its start and checks that the co-op state can still be
 * read and the lobby released.
 */
#include <gtest/gtest.h>

#include "coop/lobby/lobby_service.h"
#include "coop/state/lan_world.h"
#include "coop/tunnel/tunnel_session.h"
#include "coop/tunnel/tunnel_test_support.h"
#include "net/http/host_map.h"
#include "support/fakes/coop_harness.h"
#include "support/fakes/fake_tunnel_server.h"
#include "support/wait_until.h"

namespace fernwick::coop::lobby {
namespace {

namespace asio = boost::asio;
using test::TunnelPeer;

// The host's side from the lobby's creation to its end: the game opens its world, the tunnel
// server's player reaches it and back, the world goes away, the host closes the lobby.
TEST(HostLobbyTest, ATunnelToTheLanWorldLivesWithTheLobbyAndTheWorld) {
  // Guards both vectors, which the server's handler fills while the test body polls them.
  std::mutex mutex;
  std::vector<std::string> echoes;
  std::vector<std::string> auths;
  test::FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    auto auth = co_await peer.read_text();
    {
      // The inner block releases the lock before the next co_await; a lock held across a
      // suspension could block the test body or be released on another thread.
      std::lock_guard lock(mutex);
      auths.push_back(auth.value_or("<none>"));
    }
    co_await peer.send_text(R"({"type":"auth_ok"})");
    co_await peer.send_text(R"({"type":"players","count":3})");
    // The server side opens the stream, as it does when a player joins. The preamble with the
    // player's address goes ahead of the payload and is not passed on to the game, since only
    // "hello" comes back.
    auto stream = co_await peer.yamux().open();
    co_await stream->write(tunnel::test::preamble(R"({"peer_ip":"198.51.100.7"})") + "hello");
    // Ends the player's input but leaves the way back open, so the echo can still be read to its
    // end.
    stream->close_write();
    auto echo = co_await tunnel::test::read_all(*stream);
    {
      std::lock_guard lock(mutex);
      echoes.push_back(echo);
    }
    // Keeps the handler running until the peer has no more text, so that the tunnel ends because
    // the world went away and not because the server hung up.
    while (co_await peer.read_text()) {
    }
  });
  test::CoopHarness h;
  // Sends the service's tunnel origin to the fake server, so the session works with the address
  // the service gave it.
  auto tunnel_map = std::make_shared<const net::http::HostMap>(
      net::http::HostMap::parse(std::string(test::FakeCoopService::kTunnelOrigin) + "=" +
                                server.url(""))
          .value());
  // Takes the place of the harness's own tunnel. The map is held by shared pointer, as the spawned
  // task uses it after this function has returned.
  h.real_tunnel = [&h, tunnel_map](tunnel::TunnelTarget target,
                                   std::shared_ptr<tunnel::TunnelLobby> lobby) {
    return state::TaskHandle::spawn(
        h.runtime.executor(), "tunnel",
        [target, lobby, tunnel_map](std::shared_ptr<state::TaskControl>) {
          tunnel::TunnelOptions options;
          options.host_map = tunnel_map;
          // Shortens the waits between attempts so that a retry does not hold up the test.
          options.backoff_scale = 0.01;
          return tunnel::run_tunnel_session(target, lobby, options);
        });
  };
  tunnel::test::LanEchoServer world(h.runtime.executor());

  h.run(create_lobby(h.coop, "inst-1", {.mc_version = "1.20.1"}, std::nullopt));
  // The lobby must exist by now, for the same instance, because the tunnel is stored in it.
  state::on_lan_world_detected(h.coop, "inst-1", world.port());
  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(mutex);
    return !echoes.empty();
  }));
  EXPECT_EQ(echoes[0], "hello");
  EXPECT_EQ(auths[0],
            R"({"host_token":"host-secret-lobby000001","session_id":"lobby000001","type":"auth"})");
  // Three states are due: connecting, connected with 0 players, and connected with 3 after the
  // server's count. Waiting for them before the world stops keeps the order checked below fixed.
  ASSERT_TRUE(
      test::wait_until([&] { return h.events.payloads("lobby:tunnel_state").size() == 3; }));

  // Posted to the executor the echo server runs on, so it is not stopped from the test's thread in
  // the middle of its work.
  asio::post(h.runtime.executor(), [&] { world.stop(); });
  ASSERT_TRUE(h.events.wait_for("lobby:tunnel_state", 4));
  // The end of the world clears the tunnel task and the port but keeps the lobby, which the host
  // may still use or close.
  h.coop->with_lobby([](std::optional<state::ActiveLobby>& lobby) {
    EXPECT_FALSE(lobby->tunnel_task.has_value());
    EXPECT_FALSE(lobby->lan_port.has_value());
  });
  h.run(release_lobby(h.coop));
  EXPECT_TRUE(h.service.calls().back() == "DELETE /lobbies/lobby000001");

  std::vector<std::string> tunnel_states;
  for (const auto& p : h.events.payloads("lobby:tunnel_state")) tunnel_states.push_back(p.dump());
  EXPECT_EQ(tunnel_states, (std::vector<std::string>{
                               R"({"state":"connecting"})",
                               R"({"players":0,"state":"connected"})",
                               R"({"players":3,"state":"connected"})",
                               R"({"state":"disconnected"})",
                           }));
  // Creation gives one lobby:state, each of the four tunnel states gives a lobby:tunnel_state
  // followed by a lobby:state, and the release gives the last one: 1 + 4 * 2 + 1 = 10.
  EXPECT_EQ(h.event_names(),
            (std::vector<std::string>{"lobby:state", "lobby:tunnel_state", "lobby:state",
                                      "lobby:tunnel_state", "lobby:state", "lobby:tunnel_state",
                                      "lobby:state", "lobby:tunnel_state", "lobby:state",
                                      "lobby:state"}));
  // The null payload tells listeners that there is no lobby any more.
  EXPECT_EQ(h.event_lines().back(), "lobby:state null");
}

// A tunnel that fails at its first step (an address it refuses, a proxy it cannot use) records
// its state in the co-op state at once; the game's LAN world is announced on the co-op runtime
// as the launch does it, and every command still gets the lock afterwards.
TEST(HostLobbyTest, TunnelFailingAtOnceLeavesTheCoopStateAnswering) {
  struct Case {
    std::string name;
    std::string tunnel_url;
    net::http::ProxyConfig proxy;
    std::string state;
  };
  // The first address is refused for its scheme, ws instead of wss, and gives a reason of its own.
  // The second address is accepted but the proxy type cannot be used, which is reported as a
  // failure with the reason "reconnecting".
  const std::vector<Case> cases = {
      {"plain ws tunnel address",
       "ws://api.fernwick.app/api/v1/coop/tunnel/x",
       {},
       R"({"reason":"tunnel_url_refused","state":"failed"})"},
      {"SOCKS4 proxy",
       "wss://api.fernwick.app/api/v1/coop/tunnel/x",
       {.proxy_type = "socks4", .ip = "127.0.0.1", .port = 1080},
       R"({"reason":"reconnecting","state":"failed"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CoopHarness h;
    h.real_tunnel = [&h, &c](tunnel::TunnelTarget target,
                             std::shared_ptr<tunnel::TunnelLobby> lobby) {
      return state::TaskHandle::spawn(h.runtime.executor(), "tunnel",
                                      [target, lobby, &c](std::shared_ptr<state::TaskControl>) {
                                        tunnel::TunnelOptions options;
                                        // Holds a reference to the case, which is valid because
                                        // `cases` outlives the harness made in each round.
                                        options.proxy = [&c] { return c.proxy; };
                                        options.backoff_scale = 0.01;
                                        return tunnel::run_tunnel_session(target, lobby, options);
                                      });
    };
    h.run(create_lobby(h.coop, "inst-1", {.mc_version = "1.20.1"}, std::nullopt));
    h.coop->with_lobby([&](std::optional<state::ActiveLobby>& lobby) {
      // Replaced after creation but before the world is announced, since the announcement is what
      // starts the tunnel with this address.
      lobby->tunnel_control_url = c.tunnel_url;
    });
    state::notify_lan_world(h.coop, "inst-1", 25565);
    ASSERT_TRUE(test::wait_until([&] {
      // Looks through all payloads, not just the last, because other states may be recorded around
      // the expected one.
      for (const auto& payload : h.events.payloads("lobby:tunnel_state")) {
        if (payload.dump() == c.state) return true;
      }
      return false;
    }));
    // This read needs the co-op lock, so it would hang if the failing tunnel still held it.
    const auto answered = h.coop->get_lobby_state();
    ASSERT_TRUE(answered.has_value());
    // Parsed and dumped again because nlohmann sorts keys by name; the record's own text may order
    // its fields differently from c.state.
    EXPECT_EQ(nlohmann::json::parse(serde::to_json(answered->tunnel)).dump(), c.state);
    h.run(release_lobby(h.coop));
    // A lobby whose tunnel has failed can still be released, and leaves no state behind.
    EXPECT_EQ(h.coop->get_lobby_state(), std::nullopt);
  }
}

}  // namespace
}  // namespace fernwick::coop::lobby
