/*
 * Exercises the shared lobby state through the coop harness: what a snapshot exposes, when tunnel
 * changes are announced, whether a tunnel is still wanted and how background tasks are stopped.
 * Most tests place a lobby made by host_lobby() in the state, act on it and then read either the
 * serialized snapshot or the recorded events. Since the events are compared as a sequence, placing
 * the lobby must not emit anything itself.
 */
#include "coop/state/coop_state.h"

#include <gtest/gtest.h>

#include "support/fakes/coop_harness.h"

namespace fernwick::coop::state {
namespace {

using tunnel::TunnelState;
using Kind = tunnel::TunnelState::Kind;

// A hosted lobby with the fields the snapshot test expects. The LAN port, invite link and tasks
// stay unset, so a test that needs them adds them itself.
ActiveLobby host_lobby(const std::string& session_id = "lobby000001") {
  ActiveLobby lobby;
  lobby.session_id = session_id;
  lobby.server_address = "lobby000001.play.fernwick.app";
  lobby.host_name = "Alice";
  lobby.players = {{"Alice", ""}};
  lobby.runtime = {.kind = api::RuntimeKind::kLoader,
                   .mc_version = "1.20.1",
                   .loader = api::LoaderRef{api::LobbyLoaderKind::kFabric, std::nullopt},
                   .modpack = std::nullopt,
                   .mods = {}};
  // Holding a host token is what makes the snapshot report the role "host"; once it is reset the
  // role becomes "player".
  lobby.host_token = "secret";
  lobby.tunnel_control_url = "wss://api.fernwick.app/tunnel";
  lobby.installation_id = "inst-1";
  lobby.player_count = 1;
  return lobby;
}

TEST(CoopStateTest, SnapshotShowsWhatThePageMaySeeInItsOrder) {
  test::CoopHarness h;
  EXPECT_EQ(h.coop->get_lobby_state(), std::nullopt);
  EXPECT_EQ(serde::to_json(h.coop->get_lobby_state()), "null");

  h.put_lobby(host_lobby());
  // Compares raw text because parsing would lose the key order. The host token and the tunnel
  // control address are set in the lobby but must not appear. An unset modpack is written as null,
  // whereas an unset invite link or loader version is left out.
  EXPECT_EQ(
      serde::to_json(h.coop->get_lobby_state()),
      R"({"role":"host","session_id":"lobby000001","server_address":"lobby000001.play.fernwick.app",)"
      R"("host_name":"Alice","status":"waiting","players":[{"name":"Alice","uuid":""}],"player_count":1,)"
      R"("runtime":{"kind":"loader","mc_version":"1.20.1","loader":{"type":"fabric"},"modpack":null,"mods":[]},)"
      R"("compatibility":{},"installation_id":"inst-1","game_running":false,"tunnel":{"state":"disconnected"}})");

  // Changes the stored lobby in place, so the next snapshot has to be built from the current
  // values.
  h.coop->with_lobby([](std::optional<ActiveLobby>& lobby) {
    lobby->host_token.reset();
    lobby->invite_url = "https://fernwick.app/join/x";
    lobby->connected_players = 2;
    lobby->max_players = 8;
    lobby->installation_id.reset();
    lobby->tunnel = {.kind = Kind::kFailed, .players = 0, .reason = "refused"};
  });
  // Parsed this time, since only keys and values matter here. A failed tunnel shows its reason but
  // no player count, although the state holds zero players.
  const auto json = nlohmann::json::parse(serde::to_json(h.coop->get_lobby_state()));
  EXPECT_EQ(json["role"], "player");
  EXPECT_EQ(json["invite_url"], "https://fernwick.app/join/x");
  EXPECT_EQ(json["connected_players"], 2);
  EXPECT_EQ(json["max_players"], 8);
  EXPECT_FALSE(json.contains("installation_id"));
  EXPECT_EQ(json["tunnel"], nlohmann::json::parse(R"({"state":"failed","reason":"refused"})"));
  EXPECT_FALSE(json.contains("host_token"));
  EXPECT_FALSE(json.contains("lan_port"));
}

TEST(CoopStateTest, TunnelStateIsEmittedOnlyWhenItChangesAndInArrivalOrder) {
  test::CoopHarness h;
  h.put_lobby(host_lobby());
  // Waits for each change to finish before the next one starts, which fixes the order of arrival.
  auto set = [&](std::string session, TunnelState state) {
    h.run(h.coop->set_tunnel_state(std::move(session), std::move(state)));
  };
  set("lobby000001", {.kind = Kind::kConnected, .players = 2});
  set("lobby000001", {.kind = Kind::kConnected, .players = 2});
  set("lobby000001", {.kind = Kind::kConnected, .players = 3});
  set("lobby000001", {.kind = Kind::kConnected, .players = 1});
  set("lobby000001", {.kind = Kind::kFailed, .reason = "gone"});
  set("lobby000001", {.kind = Kind::kFailed, .reason = "gone"});
  set("lobby000001", {.kind = Kind::kFailed, .reason = "other"});
  set("another-lobby", {.kind = Kind::kConnecting});

  std::vector<std::string> tunnel_payloads;
  for (const auto& payload : h.events.payloads("lobby:tunnel_state")) {
    tunnel_payloads.push_back(payload.dump());
  }
  EXPECT_EQ(tunnel_payloads, (std::vector<std::string>{
                                 R"({"players":2,"state":"connected"})",
                                 R"({"players":3,"state":"connected"})",
                                 R"({"players":1,"state":"connected"})",
                                 R"({"reason":"gone","state":"failed"})",
                                 R"({"reason":"other","state":"failed"})",
                             }));
  // Eight calls give five announcements: the repeated "connected" with 2 players and the repeated
  // "gone" change nothing, and the last call names a lobby that is not the current one. A falling
  // count, 3 to 1, is still a change.
  EXPECT_EQ(h.events.count("lobby:state"), 5u);
  // Each tunnel change is followed by the lobby's state holding it.
  const auto names = h.event_names();
  for (std::size_t i = 0; i < names.size(); i += 2) {
    EXPECT_EQ(names[i], "lobby:tunnel_state");
    EXPECT_EQ(names[i + 1], "lobby:state");
  }
  EXPECT_EQ(h.events.payloads("lobby:state").back()["tunnel"]["reason"], "other");
}

// Without a lobby the answer is no; with one, both the session id and the LAN port must match.
// This lets a tunnel begun for an earlier lobby or port find out that it is obsolete.
TEST(CoopStateTest, TunnelIsWantedOnlyForTheLobbyAndPortItWasStartedFor) {
  test::CoopHarness h;
  EXPECT_FALSE(h.run(h.coop->tunnel_still_wanted("lobby000001", 25565)));
  auto lobby = host_lobby();
  lobby.lan_port = 25565;
  h.put_lobby(std::move(lobby));
  EXPECT_TRUE(h.run(h.coop->tunnel_still_wanted("lobby000001", 25565)));
  EXPECT_FALSE(h.run(h.coop->tunnel_still_wanted("lobby000001", 25566)));
  EXPECT_FALSE(h.run(h.coop->tunnel_still_wanted("lobby000002", 25565)));
}

TEST(CoopStateTest, AbortingTasksEmptiesTheirSlotsOnceAndLeavesTheWatcher) {
  test::CoopHarness h;
  auto make = [&] { return TaskHandle::detached_for_test(h.runtime.executor()); };
  ActiveLobby player;
  player.socket_task = make();
  // Copied before aborting because the slot is emptied; the copy shares the task's cancellation
  // state, so it can still be asked afterwards.
  const auto socket = *player.socket_task;
  abort_lobby_tasks(player);
  EXPECT_TRUE(socket.cancelled());
  EXPECT_FALSE(player.socket_task || player.heartbeat_task || player.tunnel_task);
  // A second call finds empty slots and must simply do nothing.
  abort_lobby_tasks(player);

  ActiveLobby host = host_lobby();
  host.socket_task = make();
  host.heartbeat_task = make();
  host.tunnel_task = make();
  host.lan_watch_task = make();
  // The LAN watcher is the exception: aborting neither cancels it nor clears its slot, so whoever
  // ends the lobby for good has to stop it separately.
  const auto watcher = *host.lan_watch_task;
  const auto heartbeat = *host.heartbeat_task;
  abort_lobby_tasks(host);
  EXPECT_TRUE(heartbeat.cancelled());
  EXPECT_FALSE(watcher.cancelled());
  EXPECT_TRUE(host.lan_watch_task.has_value());
}

TEST(CoopStateTest, EmissionWithoutAPageIsDroppedQuietly) {
  CoopServices services;
  // Default services have no page to send events to. There is no expectation to check: the test
  // passes if both calls return without throwing or crashing.
  CoopState coop(std::move(services));
  coop.emit_lobby_state(std::nullopt);
  coop.emit_json("lobby:kicked", "null");
}

}  // namespace
}  // namespace fernwick::coop::state
