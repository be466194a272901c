/*
 * Drives the co-op state through what happens around a host's game: a LAN world is detected, a
 * world goes away, a game starts and exits. Each test puts a lobby into the harness, calls the
 * handlers and compares the events sent, the tunnels started and the LAN port kept in the lobby.
 * The world is a real loopback listener, because the watcher that detection starts probes its port
 * and has to see it vanish.
 */
#include "coop/state/lan_world.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/fakes/coop_harness.h"
#include "support/wait_until.h"

namespace fernwick::coop::state {
namespace {

namespace asio = boost::asio;

// A host's lobby and a player's lobby differ here in one field, host_token, so a test that swaps
// them shows what depends on being the host.
ActiveLobby lobby_of(bool host, std::string installation = "inst-1") {
  ActiveLobby lobby;
  lobby.session_id = "lobby000001";
  lobby.server_address = "lobby000001.play.fernwick.app";
  lobby.host_name = "Alice";
  if (host) lobby.host_token = "secret";
  lobby.tunnel_control_url = "wss://api.fernwick.app/api/v1/coop/tunnel/lobby000001";
  lobby.installation_id = std::move(installation);
  lobby.player_count = 1;
  return lobby;
}

// The answer is nullopt both when there is no lobby and when the lobby has no LAN port.
std::optional<std::uint16_t> lan_port(test::CoopHarness& h) {
  return h.coop->with_lobby(
      [](std::optional<ActiveLobby>& lobby) { return lobby ? lobby->lan_port : std::nullopt; });
}

// A LAN world the test opens and closes: a loopback listener on its own thread.
class FakeLanWorld {
 public:
  // Port 0 lets the system pick a free port. The first accept is queued before the thread starts,
  // since run() returns at once when it has nothing to wait for.
  FakeLanWorld() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    accept();
    thread_ = std::jthread([this] { io_.run(); });
  }
  // Stopping makes run() return. thread_ is declared last, so it is destroyed first and joins
  // before the acceptor and io_ go away.
  ~FakeLanWorld() { io_.stop(); }
  std::uint16_t port() const { return port_; }
  void close() {
    // The acceptor is used on the thread of io_, so the close is posted there. The pending accept
    // then completes with an error and no new one is queued.
    asio::post(io_, [this] { acceptor_.close(); });
  }

 private:
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code error, asio::ip::tcp::socket) {
      if (!error) accept();
    });
  }
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  // Read once at construction, so port() still answers after close(). It must stay declared below
  // acceptor_, which it is initialised from.
  std::uint16_t port_ = acceptor_.local_endpoint().port();
  std::jthread thread_;
};

TEST(LanWorldTest, DetectionStartsTheTunnelAndWatcherForTheHostsInstallationOnly) {
  test::CoopHarness h;
  // First a player's lobby with the matching installation, then a host's lobby with another one:
  // neither may start anything.
  h.put_lobby(lobby_of(false));
  on_lan_world_detected(h.coop, "inst-1", 51234);
  h.put_lobby(lobby_of(true, "inst-2"));
  on_lan_world_detected(h.coop, "inst-1", 51234);
  EXPECT_TRUE(h.events.events().empty());
  EXPECT_TRUE(h.tunnels.empty());

  FakeLanWorld world;
  h.put_lobby(lobby_of(true));
  on_lan_world_detected(h.coop, "inst-1", world.port());
  ASSERT_EQ(h.tunnels.size(), 1u);
  EXPECT_EQ(h.tunnels[0].target.session_id, "lobby000001");
  EXPECT_EQ(h.tunnels[0].target.host_token, "secret");
  EXPECT_EQ(h.tunnels[0].target.lan_port, world.port());
  EXPECT_EQ(h.tunnels[0].target.tunnel_control_url,
            "wss://api.fernwick.app/api/v1/coop/tunnel/lobby000001");
  EXPECT_EQ(h.event_names(), (std::vector<std::string>{"lobby:tunnel_state", "lobby:state"}));
  EXPECT_EQ(h.events.payloads("lobby:tunnel_state")[0].dump(), R"({"state":"connecting"})");

  // The game says it again: the tunnel starts afresh and the page sees connecting again.
  on_lan_world_detected(h.coop, "inst-1", world.port());
  ASSERT_EQ(h.tunnels.size(), 2u);
  EXPECT_TRUE(h.tunnels[0].handle.cancelled());
  EXPECT_FALSE(h.tunnels[1].handle.cancelled());
  // Two events for each of the two detections.
  EXPECT_EQ(h.event_names().size(), 4u);
  EXPECT_EQ(lan_port(h), world.port());
}

TEST(LanWorldTest, AWorldThatGoesAwayStopsTheTunnelAfterThreeFailedProbes) {
  test::CoopHarness h;
  FakeLanWorld world;
  h.put_lobby(lobby_of(true));
  on_lan_world_detected(h.coop, "inst-1", world.port());
  // Drops the events of the detection, so that the wait below ends on the lobby:state of the
  // teardown.
  h.events.clear();
  world.close();
  ASSERT_TRUE(h.events.wait_for("lobby:state"));
  EXPECT_EQ(h.event_lines()[0], R"(lobby:tunnel_state {"state":"disconnected"})");
  EXPECT_EQ(h.event_names(), (std::vector<std::string>{"lobby:tunnel_state", "lobby:state"}));
  EXPECT_EQ(lan_port(h), std::nullopt);
  EXPECT_TRUE(h.tunnels[0].handle.cancelled());
  // The lobby itself stays; its port and both of its tasks are cleared.
  h.coop->with_lobby([](std::optional<ActiveLobby>& lobby) {
    EXPECT_FALSE(lobby->tunnel_task.has_value());
    EXPECT_FALSE(lobby->lan_watch_task.has_value());
  });
}

TEST(LanWorldTest, GameExitTearsTheHostsTunnelDownAndOnlyCountsForTheLobbysGame) {
  test::CoopHarness h;
  FakeLanWorld world;
  h.put_lobby(lobby_of(true));
  on_game_started(h.coop, "inst-2");
  on_game_exited(h.coop, "inst-2");
  EXPECT_TRUE(h.events.events().empty());

  on_game_started(h.coop, "inst-1");
  on_lan_world_detected(h.coop, "inst-1", world.port());
  on_game_exited(h.coop, "inst-1");
  // One lobby:state comes from the start, a pair from the detection and a pair from the exit; the
  // calls for inst-2 added none.
  EXPECT_EQ(h.event_names(),
            (std::vector<std::string>{"lobby:state", "lobby:tunnel_state", "lobby:state",
                                      "lobby:tunnel_state", "lobby:state"}));
  EXPECT_EQ(h.events.payloads("lobby:tunnel_state").back().dump(), R"({"state":"disconnected"})");
  EXPECT_FALSE(h.events.payloads("lobby:state").back()["game_running"].get<bool>());
  EXPECT_TRUE(h.tunnels[0].handle.cancelled());
  EXPECT_EQ(lan_port(h), std::nullopt);

  // A player's game: only the state.
  h.events.clear();
  h.put_lobby(lobby_of(false));
  on_game_exited(h.coop, "inst-1");
  EXPECT_EQ(h.event_names(), (std::vector<std::string>{"lobby:state"}));
}

}  // namespace
}  // namespace fernwick::coop::state
