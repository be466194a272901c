/*
 * Passes raw message text to the lobby handler and checks the returned outcome, the events sent
 * out and the lobby that remains. Each case builds a guest or host lobby, installs it in the
 * harness and then sends messages for its fixed session id. A kick or a close removes the
 * installed lobby, so a case that follows one has to install another.
 */
#include "coop/ws/lobby_socket.h"

#include <gtest/gtest.h>

#include "support/fakes/coop_harness.h"

namespace fernwick::coop::ws {
namespace {

using state::ActiveLobby;
using state::TaskHandle;

// Both forms carry the same two players and a socket task. The host form adds the token, the LAN
// port and the heartbeat, tunnel and watcher tasks, whose cancellation the closing test observes.
ActiveLobby lobby_of(test::CoopHarness& h, bool host) {
  ActiveLobby lobby;
  lobby.session_id = "lobby000001";
  lobby.host_name = "Hosty";
  if (host) lobby.host_token = "secret";
  lobby.players = {{"Hosty", "h-1"}, {"Alice", "0000-aaaa"}};
  lobby.player_count = 2;
  auto make = [&] { return TaskHandle::detached_for_test(h.runtime.executor()); };
  lobby.socket_task = make();
  if (host) {
    lobby.heartbeat_task = make();
    lobby.tunnel_task = make();
    lobby.lan_watch_task = make();
    lobby.lan_port = 51234;
  }
  return lobby;
}

MessageOutcome handle(test::CoopHarness& h, const std::string& text) {
  return handle_lobby_message(*h.coop, "lobby000001", text);
}

TEST(LobbySocketTest, SubscribeTextFollowsTheServicesForm) {
  // The comparison is on exact text, so key order and the absence of spaces count too.
  EXPECT_EQ(subscribe_message("lobby000001", "tok"),
            R"({"session_id":"lobby000001","token":"tok","type":"COOP_SUBSCRIBE"})");
}

TEST(LobbySocketTest, UpdatesApplyToTheirOwnLobbyOnly) {
  test::CoopHarness h;
  h.put_lobby(lobby_of(h, false));
  // Each entry fails for its own reason: not JSON, no type, a type in the wrong case, another
  // lobby's id, no id, and a negative count. None may stop the reading or send an event.
  const std::vector<std::string> ignored = {
      "not json",
      R"({"session_id":"lobby000001"})",
      R"({"type":"coop_lobby_update","session_id":"lobby000001","player_count":5})",
      R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000002","player_count":5})",
      R"({"type":"COOP_LOBBY_UPDATE","player_count":5})",
      R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001","player_count":-1})",
  };
  for (const auto& text : ignored) EXPECT_EQ(handle(h, text), MessageOutcome::kReadOn) << text;
  EXPECT_TRUE(h.events.events().empty());

  // An update that carries nothing but its id still sends a state event, so the fuller update
  // below is the second one, at index 1.
  EXPECT_EQ(handle(h, R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001"})"),
            MessageOutcome::kReadOn);
  EXPECT_EQ(
      handle(h, R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001","status":"SERVING",)"
                R"("player_count":3,"connected_players":1,"players":[{"name":"ALICE","uuid":"x"},)"
                R"({"name":"Hosty","uuid":"h-1"}]})"),
      MessageOutcome::kReadOn);
  // An assertion, not an expectation, because index 1 below must exist before it is read.
  ASSERT_EQ(h.events.count("lobby:state"), 2u);
  const auto last = h.events.payloads("lobby:state")[1];
  // The status came in as "SERVING" and is reported in lower case.
  EXPECT_EQ(last["status"], "serving");
  EXPECT_EQ(last["player_count"], 3);
  EXPECT_EQ(last["connected_players"], 1);
  EXPECT_EQ(last["players"].size(), 2u);
}

TEST(LobbySocketTest, APlayerMissingFromThePlayersIsKickedAndTheHostIsNot) {
  test::CoopHarness h;
  // Matched by account id without dashes, ignoring case.
  h.sign_in("token-a", "0000-AAAA", "Someone");
  h.put_lobby(lobby_of(h, false));
  // The listed name "x" is not the signed-in name, so the id alone has to keep the player in.
  EXPECT_EQ(
      handle(
          h,
          R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001","players":[{"name":"x","uuid":"0000aaaa"}]})"),
      MessageOutcome::kReadOn);

  // A host stays even when the list is empty; the guest below is removed by the same empty list.
  h.put_lobby(lobby_of(h, true));
  EXPECT_EQ(handle(h, R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001","players":[]})"),
            MessageOutcome::kReadOn);
  EXPECT_TRUE(h.coop->get_lobby_state().has_value());

  h.put_lobby(lobby_of(h, false));
  // Drops the events of the two earlier updates, so the exact list below holds only what the kick
  // sends.
  h.events.clear();
  EXPECT_EQ(
      handle(
          h,
          R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001","players":[],"connected_players":4})"),
      MessageOutcome::kStop);
  // The order matters: the kick is announced before the state becomes null. The connected count of
  // 4 in the same message produces no state event of its own.
  EXPECT_EQ(h.event_lines(), (std::vector<std::string>{"lobby:kicked null", "lobby:state null"}));
  EXPECT_FALSE(h.coop->get_lobby_state().has_value());
}

TEST(LobbySocketTest, ALobbyTheServiceClosesStopsTheTunnelWatcherAndHeartbeat) {
  test::CoopHarness h;
  auto lobby = lobby_of(h, true);
  // The handles are copied before the lobby is moved into the harness; the copies still show
  // whether the tasks were cancelled.
  const auto heartbeat = *lobby.heartbeat_task;
  const auto tunnel = *lobby.tunnel_task;
  const auto watcher = *lobby.lan_watch_task;
  h.put_lobby(std::move(lobby));
  EXPECT_EQ(
      handle(h, R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001","status":"closed"})"),
      MessageOutcome::kStop);
  // A closed lobby sends only the null state, with no kick event.
  EXPECT_EQ(h.event_lines(), (std::vector<std::string>{"lobby:state null"}));
  EXPECT_TRUE(heartbeat.cancelled());
  EXPECT_TRUE(tunnel.cancelled());
  EXPECT_TRUE(watcher.cancelled());
  // The id and port are those of the closed lobby, yet the answer is no because that lobby is
  // gone.
  EXPECT_FALSE(h.run(h.coop->tunnel_still_wanted("lobby000001", 51234)));

  // The same through the closed callback (a resync that finds no lobby).
  lobby = lobby_of(h, true);
  const auto second_tunnel = *lobby.tunnel_task;
  const auto second_watcher = *lobby.lan_watch_task;
  h.put_lobby(std::move(lobby));
  // Another lobby's id must leave these tasks running. This is checked first, since the matching
  // id cancels them.
  on_lobby_closed_by_backend(*h.coop, "lobby000002");
  EXPECT_FALSE(second_tunnel.cancelled());
  on_lobby_closed_by_backend(*h.coop, "lobby000001");
  EXPECT_TRUE(second_tunnel.cancelled());
  EXPECT_TRUE(second_watcher.cancelled());
}

}  // namespace
}  // namespace fernwick::coop::ws
