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
  std::mutex mutex;
  std::vector<std::string> echoes;
  std::vector<std::string> auths;
  test::FakeTunnelServer server([&](TunnelPeer& peer) -> asio::awaitable<void> {
    auto auth = co_await peer.read_text();
    {
      std::lock_guard lock(mutex);
      auths.push_back(auth.value_or("<none>"));
    }
    co_await peer.send_text(R"({"type":"auth_ok"})");
    co_await peer.send_text(R"({"type":"players","count":3})");
    auto stream = co_await peer.yamux().open();
    co_await stream->write(tunnel::test::preamble(R"({"peer_ip":"198.51.100.7"})") + "hello");
    stream->close_write();
    auto echo = co_await tunnel::test::read_all(*stream);
    {
      std::lock_guard lock(mutex);
      echoes.push_back(echo);
    }
    while (co_await peer.read_text()) {
    }
  });
  test::CoopHarness h;
  auto tunnel_map = std::make_shared<const net::http::HostMap>(
      net::http::HostMap::parse("wss://api.fernwick.app=" + server.url("")).value());
  h.real_tunnel = [&h, tunnel_map](tunnel::TunnelTarget target,
                                   std::shared_ptr<tunnel::TunnelLobby> lobby) {
    return state::TaskHandle::spawn(
        h.runtime.executor(), "tunnel",
        [target, lobby, tunnel_map](std::shared_ptr<state::TaskControl>) {
          tunnel::TunnelOptions options;
          options.host_map = tunnel_map;
          options.backoff_scale = 0.01;
          return tunnel::run_tunnel_session(target, lobby, options);
        });
  };
  tunnel::test::LanEchoServer world(h.runtime.executor());

  h.run(create_lobby(h.coop, "inst-1", {.kind = "vanilla", .mc_version = "1.20.1"}, std::nullopt));
  state::on_lan_world_detected(h.coop, "inst-1", world.port());
  ASSERT_TRUE(test::wait_until([&] {
    std::lock_guard lock(mutex);
    return !echoes.empty();
  }));
  EXPECT_EQ(echoes[0], "hello");
  EXPECT_EQ(auths[0],
            R"({"host_token":"host-secret-lobby000001","session_id":"lobby000001","type":"auth"})");
  ASSERT_TRUE(
      test::wait_until([&] { return h.events.payloads("lobby:tunnel_state").size() == 3; }));

  asio::post(h.runtime.executor(), [&] { world.stop(); });
  ASSERT_TRUE(h.events.wait_for("lobby:tunnel_state", 4));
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
  EXPECT_EQ(h.event_names(),
            (std::vector<std::string>{"lobby:state", "lobby:tunnel_state", "lobby:state",
                                      "lobby:tunnel_state", "lobby:state", "lobby:tunnel_state",
                                      "lobby:state", "lobby:tunnel_state", "lobby:state",
                                      "lobby:state"}));
  EXPECT_EQ(h.event_lines().back(), "lobby:state null");
}

}  // namespace
}  // namespace fernwick::coop::lobby
