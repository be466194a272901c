/*
 * Runs a lobby's life against a fake co-op service, from creating or joining it to leaving,
 * closing or losing it. Results are judged by three traces: the requests the service recorded, the
 * events sent to the page, and the lobby held in h.coop. Harnesses are made anew per test or case,
 * so ids start again at lobby000001. Replies set through on() take the place of the service's own
 * answers and must be set before the call they are meant for. Where something has to happen in the
 * middle of a request, the reply is held back with promises while a second thread acts.
 */
#include "coop/lobby/lobby_service.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "support/fakes/coop_harness.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace fernwick::coop::lobby {
namespace {

using namespace std::chrono_literals;
using test::FakeResponse;
using test::RecordedRequest;

// Needed where full request paths are compared; the entries of h.service.calls() are written
// without it.
constexpr std::string_view kPrefix = test::FakeCoopService::kPrefix;

api::LocalRuntime fabric_runtime() {
  return {.mc_version = "1.20.1",
          .loader = api::LoaderRef{api::LobbyLoaderKind::kFabric, "0.15.0"},
          .modpack = std::nullopt,
          .mods = {{"modrinth", "P1", "V1", "sodium.jar", "Sodium", api::ContentKind::kMod}}};
}

// Runs the task and gives its error key, or the text no error. An awaitable starts only when it is
// run, so what it refers to must still exist then; temporaries in the calling expression do.
std::string failure_of(test::CoopHarness& h, boost::asio::awaitable<state::LobbyState> task) {
  try {
    h.run(std::move(task));
  } catch (const LobbyError& failure) {
    return failure.what();
  }
  return "no error";
}

// Authorization header of the first request with this method and path. It is empty both when no
// such request was sent and when it had no header, so comparing it with a token checks both.
std::optional<std::string> bearer_of(const test::CoopHarness& h, std::string_view method,
                                     std::string_view path) {
  for (const auto& request : h.service.rest().requests()) {
    if (request.method == method && request.path == std::string(kPrefix) + std::string(path)) {
      return request.header("Authorization");
    }
  }
  return std::nullopt;
}

// The socket and heartbeat tasks of the current lobby.
std::vector<state::TaskHandle> lobby_tasks(test::CoopHarness& h) {
  // Needs an active lobby, as the slot is read without a check. The handles are copied out, so
  // they can still be asked about after the lobby has gone.
  return h.coop->with_lobby([](std::optional<state::ActiveLobby>& lobby) {
    std::vector<state::TaskHandle> tasks;
    for (const auto& slot : {lobby->socket_task, lobby->heartbeat_task}) {
      if (slot) tasks.push_back(*slot);
    }
    return tasks;
  });
}

bool called(const test::CoopHarness& h, const std::string& call) {
  const auto calls = h.service.calls();
  return std::ranges::find(calls, call) != calls.end();
}

// The service's answer for a vanilla lobby that can be joined. The session id here must match the
// one given to put_lobby and the paths the tests look for.
const std::string kJoinable =
    R"({"session_id":"abcdefghij12","status":"WAITING","runtime":{"kind":"vanilla","mc_version":"1.20.1",)"
    R"("loader":null,"modpack":null,"mods":[]},"host_name":"Hosty","player_count":1,"max_players":4,)"
    R"("players":[{"name":"Hosty","uuid":"h-1"}],"connect":{"host":"abcdefghij12.play.fernwick.app","port":25565}})";

TEST(LobbyServiceTest, AHostCreatesALobbyThatLivesUntilItIsClosed) {
  test::CoopHarness h;
  const auto state = h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  EXPECT_EQ(state.role, "host");
  EXPECT_EQ(state.session_id, "lobby000001");
  EXPECT_EQ(state.server_address, "lobby000001.play.fernwick.app");
  // The host is listed at once under the account's name, with an empty uuid.
  EXPECT_EQ(state.players, (std::vector<api::LobbyPlayer>{{"Alice", ""}}));
  const auto create = h.service.rest().requests(std::string(kPrefix) + "/lobbies");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].body,
            R"({"runtime":{"mc_version":"1.20.1","loader":{"type":"fabric","version":"0.15.0"},)"
            R"("mods":[{"source":"modrinth","project_id":"P1","version_id":"V1",)"
            R"("file_name":"sodium.jar","name":"Sodium","kind":"mod"}]}})");
  EXPECT_EQ(create[0].header("Authorization"), "Bearer token-a");

  // The lobby websocket subscribes with the account's token and applies the service's updates.
  ASSERT_TRUE(h.service.wait_subscribed(1));
  // The token is expected twice, in the subscribe message here and in the header of the upgrade
  // request below.
  EXPECT_EQ(h.service.subscribes()[0],
            R"({"session_id":"lobby000001","token":"token-a","type":"COOP_SUBSCRIBE"})");
  EXPECT_EQ(h.service.socket().upgrades()[0].target, "/api/v1/coop/connect");
  EXPECT_EQ(h.service.socket().upgrades()[0].header("Authorization"), "Bearer token-a");
  h.service.push(
      R"({"type":"COOP_LOBBY_UPDATE","session_id":"lobby000001","status":"SERVING",)"
      R"("player_count":2,"players":[{"name":"Alice","uuid":""},{"name":"Bob","uuid":"b"}]})");
  // The first state event came from creating the lobby, so the second proves that the pushed
  // update was applied. Waiting for it also fixes the order of the payloads checked later.
  ASSERT_TRUE(h.events.wait_for("lobby:state", 2));
  // The heartbeat keeps it open.
  ASSERT_TRUE(test::wait_until([&] { return called(h, "POST /lobbies/lobby000001/heartbeat"); }));

  // Fetched before the release, which empties the slot that holds them.
  const auto tasks = lobby_tasks(h);
  h.run(release_lobby(h.coop));
  EXPECT_EQ(bearer_of(h, "DELETE", "/lobbies/lobby000001"), "Bearer token-a");
  const auto payloads = h.events.payloads("lobby:state");
  // One event each for creation, the pushed update and the release; the last payload is null
  // because no lobby is left.
  ASSERT_EQ(payloads.size(), 3u);
  EXPECT_EQ(payloads[0]["status"], "waiting");
  EXPECT_EQ(payloads[1]["status"], "serving");
  EXPECT_EQ(payloads[1]["player_count"], 2);
  EXPECT_TRUE(payloads[2].is_null());
  EXPECT_EQ(h.event_names(),
            (std::vector<std::string>{"lobby:state", "lobby:state", "lobby:state"}));
  // The websocket and heartbeat tasks were stopped with the lobby.
  for (const auto& task : tasks) EXPECT_TRUE(task.cancelled());
  // Releasing without a lobby does nothing, so the count stays at 3.
  h.run(release_lobby(h.coop));
  EXPECT_EQ(h.events.count("lobby:state"), 3u);
}

TEST(LobbyServiceTest, APlayerJoinsByTheLinksIdAndIsKickedByTheHost) {
  test::CoopHarness h;
  h.service.put_lobby("abcdefghij12", kJoinable);
  // The id is given in capitals and must be turned to lower case before it reaches the service, as
  // the join path below shows.
  const auto state = h.run(join_lobby(h.coop, "ABCDEFGHIJ12"));
  EXPECT_EQ(state.role, "player");
  EXPECT_EQ(state.session_id, "abcdefghij12");
  EXPECT_EQ(state.host_name, "Hosty");
  EXPECT_EQ(state.max_players, 4u);
  const auto join = h.service.rest().requests(std::string(kPrefix) + "/lobbies/abcdefghij12/join");
  ASSERT_EQ(join.size(), 1u);
  EXPECT_EQ(join[0].body, R"({"client":{"mc_version":"1.20.1"}})");
  ASSERT_TRUE(h.service.wait_subscribed(1));

  // Closing the socket with this code is how the service tells a player of the kick. The client
  // must then report the kick and drop the lobby without being asked.
  h.service.close_all(4403);
  ASSERT_TRUE(h.events.wait_for("lobby:kicked"));
  // The kick is announced before the lobby's end, so waiting for the kick alone could read the
  // list one event too early.
  ASSERT_TRUE(test::wait_until([&] { return h.events.events().size() == 3; }));
  EXPECT_EQ(h.event_names(),
            (std::vector<std::string>{"lobby:state", "lobby:kicked", "lobby:state"}));
  EXPECT_EQ(h.event_lines()[1], "lobby:kicked null");
  EXPECT_EQ(h.event_lines()[2], "lobby:state null");
  EXPECT_FALSE(h.coop->get_lobby_state());
}

TEST(LobbyServiceTest, JoinRefusesBadIdsRefusedRegistrationsAndASecondLobby) {
  test::CoopHarness h;
  // Too short, a hyphen, a space, and 65 characters. These must be turned away locally, which the
  // empty list of calls after the loop confirms.
  for (const std::string& id :
       std::vector<std::string>{"short", "abcdefghij-12", "abcdefghij 12", std::string(65, 'a')}) {
    EXPECT_EQ(failure_of(h, join_lobby(h.coop, id)), "lobby.error.notFound") << id;
  }
  EXPECT_TRUE(h.service.calls().empty());
  // Well formed but unknown to the service: the same error, this time after asking.
  EXPECT_EQ(failure_of(h, join_lobby(h.coop, "zzzzzzzzzz99")), "lobby.error.notFound");

  h.service.put_lobby("abcdefghij12", kJoinable);
  // Two replies used in turn: the first join is refused by a blocking loader_version mismatch, the
  // second is admitted although a mods mismatch is marked warn.
  h.service.rest()
      .on("POST", std::string(kPrefix) + "/lobbies/abcdefghij12/join")
      .reply(FakeResponse::json(
          R"({"joined":false,"status":"WAITING","runtime":{"kind":"vanilla","mc_version":"1.20.1","loader":null,"modpack":null,"mods":[]},)"
          R"("compatibility":{"compatible":false,"mismatches":[{"field":"loader_version","expected":"1","actual":null,"enforcement":"block"}],"checked":true}})"))
      .reply(FakeResponse::json(
          R"({"joined":true,"status":"WAITING","runtime":{"kind":"vanilla","mc_version":"1.20.1","loader":null,"modpack":null,"mods":[]},)"
          R"("compatibility":{"compatible":true,"mismatches":[{"field":"mods","expected":null,"actual":"x","enforcement":"warn"}],"checked":true}})"));
  EXPECT_EQ(failure_of(h, join_lobby(h.coop, "abcdefghij12")), "lobby.error.loaderMismatch");
  EXPECT_EQ(h.event_names(), (std::vector<std::string>{"lobby:join_rejected"}));
  EXPECT_FALSE(h.coop->get_lobby_state());

  h.events.clear();
  h.run(join_lobby(h.coop, "abcdefghij12"));
  // The warnings come before the state, so the page has them when it learns that the lobby is
  // joined.
  EXPECT_EQ(h.event_names(), (std::vector<std::string>{"lobby:join_warnings", "lobby:state"}));

  h.events.clear();
  // The refusal leaves the current lobby in place and comes with one lobby:state event.
  EXPECT_EQ(failure_of(h, join_lobby(h.coop, "abcdefghij12")), "lobby.join.alreadyInLobby");
  EXPECT_EQ(h.event_names(), (std::vector<std::string>{"lobby:state"}));
}

TEST(LobbyServiceTest, AnAccountChangeReleasesTheLobbyInTheOldAccountsName) {
  test::CoopHarness h;
  h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  // From here on the harness answers with token-b, so a release that asked for the current token
  // would send the wrong one.
  h.sign_in("token-b", "acc-b", "Bob");
  h.run(on_account_changed(h.coop));
  // The lobby keeps the token it was made with, and the service is told with that one.
  EXPECT_EQ(bearer_of(h, "DELETE", "/lobbies/lobby000001"), "Bearer token-a");
  EXPECT_EQ(h.event_lines().back(), "lobby:state null");
  EXPECT_FALSE(h.coop->get_lobby_state());

  // Without a lobby nothing happens at all.
  h.events.clear();
  h.run(on_account_changed(h.coop));
  EXPECT_TRUE(h.events.events().empty());
}

TEST(LobbyServiceTest, ALobbyMadeWhileTheAccountChangedIsGivenUpOnTheService) {
  test::CoopHarness h;
  // The order is forced in three steps: the service has received the request, the account changes,
  // the service replies. Each promise can be set once, so a second create request would throw in
  // the handler.
  std::promise<void> asked;
  std::shared_future<void> sign_in_done;
  std::promise<void> switched;
  sign_in_done = switched.get_future().share();
  h.service.rest().on("POST", std::string(kPrefix) + "/lobbies").reply_with([&](const RecordedRequest&) {
    asked.set_value();
    sign_in_done.wait();
    return FakeResponse::json(
        R"({"session_id":"lobby000077","host_token":"s","invite_url":"i","connect":{"host":"h","port":1},)"
        R"("tunnel_control_url":"wss://api.fernwick.app/t","runtime":{"kind":"vanilla","mc_version":"1.20.1","loader":null,"modpack":null,"mods":[]}})");
  });
  // A thread of its own is needed because the test's thread waits in create_lobby while the reply
  // is held back. It is declared after the promises and joins when the scope ends, so they outlive
  // it.
  std::jthread account_change([&] {
    asked.get_future().wait();
    h.sign_in("token-b", "acc-b", "Bob");
    switched.set_value();
  });
  // The service did make the lobby, but for an account that is no longer signed in, so it must not
  // become the current one.
  EXPECT_EQ(failure_of(h, create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt)),
            "lobby.error.accountUnavailable");
  // lobby000077 would otherwise stay open on the service. It is closed with token-a, which created
  // it.
  EXPECT_EQ(bearer_of(h, "DELETE", "/lobbies/lobby000077"), "Bearer token-a");
  EXPECT_FALSE(h.coop->get_lobby_state());
  // The page never heard of this lobby, so it gets no event about its end.
  EXPECT_TRUE(h.events.events().empty());
}

TEST(LobbyServiceTest, ChangingTheInstallationReplacesOnlyTheLobbyItStartedFrom) {
  test::CoopHarness h;
  h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  std::promise<void> asked;
  std::promise<void> replaced;
  auto replaced_done = replaced.get_future().share();
  // Set after the first lobby was created, so only the request for the replacement is held back.
  // The join made meanwhile uses another path and is answered normally.
  h.service.rest().on("POST", std::string(kPrefix) + "/lobbies").reply_with([&](const RecordedRequest&) {
    asked.set_value();
    replaced_done.wait();
    return FakeResponse::json(
        R"({"session_id":"lobby000099","host_token":"s","invite_url":"i","connect":{"host":"h","port":1},)"
        R"("tunnel_control_url":"wss://api.fernwick.app/t","runtime":{"kind":"vanilla","mc_version":"1.20.1","loader":null,"modpack":null,"mods":[]}})");
  });
  std::jthread meanwhile([&] {
    asked.get_future().wait();
    // Runs while the test's thread is still inside change_lobby_installation, so the harness has
    // two tasks going at once. When the reply arrives, the slot holds a lobby the change did not
    // start from.
    h.run(release_lobby(h.coop));
    h.service.put_lobby("abcdefghij12", kJoinable);
    h.run(join_lobby(h.coop, "abcdefghij12"));
    replaced.set_value();
  });
  EXPECT_EQ(failure_of(h, change_lobby_installation(h.coop, "inst-2", fabric_runtime())),
            "lobby.error.notFound");
  // Joined by hand so that the other thread has finished before the state is read.
  meanwhile.join();
  const auto current = h.coop->get_lobby_state();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->session_id, "abcdefghij12");
  EXPECT_EQ(current->role, "player");
  // The replacement was already made on the service. With no place for it here it is closed again,
  // and the joined lobby stays.
  EXPECT_TRUE(called(h, "DELETE /lobbies/lobby000099"));
}

TEST(LobbyServiceTest, ChangingTheInstallationMovesTheHostToANewLobby) {
  test::CoopHarness h;
  h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  // Taken before the change, as the slot holds the new lobby's tasks afterwards.
  const auto old_tasks = lobby_tasks(h);
  const auto changed = h.run(change_lobby_installation(h.coop, "inst-2", fabric_runtime()));
  // Makes sure the socket and heartbeat tasks were both found; a loop over an empty list would
  // prove nothing.
  ASSERT_EQ(old_tasks.size(), 2u);
  for (const auto& task : old_tasks) EXPECT_TRUE(task.cancelled());
  // The service numbers its lobbies, so the second id shows that a new one was created instead of
  // the first being altered.
  EXPECT_EQ(changed.session_id, "lobby000002");
  EXPECT_EQ(changed.installation_id, "inst-2");
  EXPECT_TRUE(called(h, "DELETE /lobbies/lobby000001"));
  const auto create = h.service.rest().requests(std::string(kPrefix) + "/lobbies");
  ASSERT_EQ(create.size(), 2u);
  // Creating with no settings leaves this key out of the request, while a change of installation
  // sends it as an empty object.
  EXPECT_NE(create[1].body.find(R"("compatibility":{})"), std::string::npos);
}

TEST(LobbyServiceTest, ExitTellsTheServiceAndEmitsNothing) {
  test::CoopHarness h;
  h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  h.events.clear();
  h.run(release_lobby_on_exit(h.coop));
  EXPECT_TRUE(called(h, "DELETE /lobbies/lobby000001"));
  EXPECT_TRUE(h.events.events().empty());
  // On exit only the service is told. The local state stays as it is, which the player's half
  // below relies on to call the release twice.
  EXPECT_TRUE(h.coop->get_lobby_state());

  test::CoopHarness player;
  player.service.put_lobby("abcdefghij12", kJoinable);
  player.run(join_lobby(player.coop, "abcdefghij12"));
  // Signed out there is no token to leave with, so nothing is sent. After signing in again the
  // same lobby, still held, is left properly.
  player.sign_out();
  player.run(release_lobby_on_exit(player.coop));
  EXPECT_FALSE(called(player, "POST /lobbies/abcdefghij12/leave"));
  player.sign_in("token-a", "acc-a", "Alice");
  player.run(release_lobby_on_exit(player.coop));
  EXPECT_TRUE(called(player, "POST /lobbies/abcdefghij12/leave"));
}

TEST(LobbyServiceTest, AResyncThatFindsTheLobbyGoneEndsIt) {
  test::CoopHarness h;
  h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  // The socket must be subscribed first, otherwise dropping the connections would not hit this
  // lobby's socket.
  ASSERT_TRUE(h.service.wait_subscribed(1));
  // Set before the drop: after losing the socket the client reads the lobby again, and 404 tells
  // it that the lobby is gone.
  h.service.rest()
      .on("GET", std::string(kPrefix) + "/lobbies/lobby000001")
      .reply(FakeResponse::status_only(404));
  h.service.drop_all();
  ASSERT_TRUE(test::wait_until([&] { return !h.coop->get_lobby_state(); }));
  EXPECT_EQ(h.event_lines().back(), "lobby:state null");
}

TEST(LobbyServiceTest, KickAndServiceCheck) {
  test::CoopHarness h;
  EXPECT_TRUE(h.run(coop_service_online(h.coop)));
  // Used in turn: 503 counts as offline, whereas 404 still counts as online because the service
  // did answer.
  h.service.rest()
      .on("GET", std::string(kPrefix) + "/lobbies/health")
      .reply(FakeResponse::status_only(503))
      .reply(FakeResponse::status_only(404));
  EXPECT_FALSE(h.run(coop_service_online(h.coop)));
  EXPECT_TRUE(h.run(coop_service_online(h.coop)));

  // Signed in but without a lobby, so there is nobody to kick.
  EXPECT_THROW(h.run(kick_lobby_player(h.coop, "b")), LobbyError);
  h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  // Bob is written into the local list, since no second player really joins. The kick must then
  // remove him here as well as tell the service.
  h.coop->with_lobby([](std::optional<state::ActiveLobby>& lobby) {
    lobby->players.push_back({"Bob", "b"});
    lobby->player_count = 2;
  });
  h.run(kick_lobby_player(h.coop, "b"));
  const auto kick = h.service.rest().requests(std::string(kPrefix) + "/lobbies/lobby000001/kick");
  ASSERT_EQ(kick.size(), 1u);
  EXPECT_EQ(kick[0].body, R"({"uuid":"b"})");
  EXPECT_EQ(h.coop->get_lobby_state()->players.size(), 1u);
}

// The account is checked before the lobby: without one the kick says so, lobby or not.
TEST(LobbyServiceTest, KickAsksForTheAccountBeforeLookingAtTheLobby) {
  test::CoopHarness h;
  // Kicks and gives the error key. kick_lobby_player has its own result type, so failure_of, which
  // takes a task returning a lobby state, does not fit.
  auto kick_failure = [&] {
    try {
      h.run(kick_lobby_player(h.coop, "b"));
    } catch (const LobbyError& failure) {
      return std::string(failure.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(kick_failure(), "lobby.error.notFound");
  h.sign_out();
  // There is still no lobby, so this answer shows that the account is asked for first.
  EXPECT_EQ(kick_failure(), "lobby.error.signInRequired");
  {
    // Puts the account back without the token that sign_in would supply: known, but not usable.
    // The field is shared with other threads, hence the lock.
    std::lock_guard lock(h.mutex);
    h.account = state::CoopAccount{"acc-a", "Alice"};
  }
  EXPECT_EQ(kick_failure(), "lobby.error.accountUnavailable");
  // None of the three attempts may reach the service.
  EXPECT_TRUE(h.service.calls().empty());
}

// Leaving and kicking are safe to repeat: an answer of 503 is followed by a second attempt.
TEST(LobbyServiceTest, LeaveAndKickAreSentASecondTimeAfterAServerError) {
  test::CoopHarness h;
  h.service.put_lobby("abcdefghij12", kJoinable);
  // Used in turn, so the first leave fails and the second attempt succeeds.
  h.service.rest()
      .on("POST", std::string(kPrefix) + "/lobbies/abcdefghij12/leave")
      .reply(FakeResponse::status_only(503))
      .reply(FakeResponse::status_only(204));
  h.run(join_lobby(h.coop, "abcdefghij12"));
  // Starts before the release so that a failure logged by it would be caught. The first 503 must
  // not be reported as a failed release once the retry worked.
  test::LogCapture log;
  h.run(release_lobby(h.coop));
  EXPECT_EQ(h.service.rest().requests(std::string(kPrefix) + "/lobbies/abcdefghij12/leave").size(),
            2u);
  for (const auto& record : log.records()) {
    EXPECT_FALSE(record.text.starts_with("coop: failed to release")) << record.text;
  }

  h.run(create_lobby(h.coop, "inst-1", fabric_runtime(), std::nullopt));
  h.coop->with_lobby([](std::optional<state::ActiveLobby>& lobby) {
    lobby->players.push_back({"Bob", "b"});
  });
  h.service.rest()
      .on("POST", std::string(kPrefix) + "/lobbies/lobby000001/kick")
      .reply(FakeResponse::status_only(503))
      .reply(FakeResponse::status_only(204));
  h.run(kick_lobby_player(h.coop, "b"));
  EXPECT_EQ(h.service.rest().requests(std::string(kPrefix) + "/lobbies/lobby000001/kick").size(),
            2u);
  // Two requests, but one kick: Bob is gone and the host remains.
  EXPECT_EQ(h.coop->get_lobby_state()->players.size(), 1u);
}

// A reply that refuses the player is a refusal, also when `checked` is left out or another of
// its parts does not read: the page hears `lobby:join_rejected` and no lobby is joined.
TEST(LobbyServiceTest, RefusedJoinStaysRefusedWhateverElseTheReplyHolds) {
  // A raw reply to the join request, the error key it must lead to, and the exact payload the page
  // must receive.
  struct Case {
    std::string name;
    std::string reply;
    std::string answer;
    std::string rejected;
  };
  const std::string runtime =
      R"("runtime":{"kind":"loader","mc_version":"1.20.1","loader":{"type":"fabric"},"mods":[]})";
  const std::string mods_blocked =
      R"("compatibility":{"compatible":false,"mismatches":[{"field":"mods","enforcement":"block"}]})";
  // The refusal as the page gets it: checked is filled in as false, and expected and actual,
  // missing from the reply, become null. The keys are in alphabetical order because nlohmann::json
  // sorts them.
  const std::string mods_blocked_payload =
      R"({"checked":false,"compatible":false,"mismatches":[{"actual":null,"enforcement":"block","expected":null,"field":"mods"}]})";
  // A broken part must not hide the refusal: port 70000 is above 65535, yet the mods mismatch
  // still decides the error. A given reason goes before the mismatches, so LOBBY_FULL yields the
  // error for a full lobby while the payload keeps the mismatch. In the last case the mismatch has
  // no enforcement, so the verdict cannot be read and the general error with an empty list is
  // left.
  const std::vector<Case> cases = {
      {"checked left out",
       R"({"joined":false,"status":"WAITING",)" + runtime + "," + mods_blocked + "}",
       "lobby.error.modsMismatch", mods_blocked_payload},
      {"runtime of an unknown kind",
       R"({"joined":false,"status":"WAITING","runtime":{"kind":"hybrid","mc_version":"1.20.1"},)" +
           mods_blocked + "}",
       "lobby.error.modsMismatch", mods_blocked_payload},
      {"connect port out of range",
       R"({"joined":false,"status":"WAITING",)" + runtime + "," + mods_blocked +
           R"(,"connect":{"host":"x","port":70000}})",
       "lobby.error.modsMismatch", mods_blocked_payload},
      {"status missing, lobby full",
       R"({"joined":false,"reason":"LOBBY_FULL",)" + mods_blocked + "}", "lobby.error.full",
       mods_blocked_payload},
      {"verdict unreadable",
       R"({"joined":false,"status":"WAITING",)" + runtime +
           R"(,"compatibility":{"compatible":false,"mismatches":[{"field":"mods"}]}})",
       "lobby.error.incompatible", R"({"checked":false,"compatible":false,"mismatches":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness per case keeps events and lobbies of one reply from showing up in the next.
    test::CoopHarness h;
    h.service.put_lobby("abcdefghij12", kJoinable);
    h.service.set_join_answer(c.reply);
    EXPECT_EQ(failure_of(h, join_lobby(h.coop, "abcdefghij12")), c.answer);
    EXPECT_EQ(h.event_names(), (std::vector<std::string>{"lobby:join_rejected"}));
    const auto rejected = h.events.payloads("lobby:join_rejected");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].dump(), c.rejected);
    EXPECT_FALSE(h.coop->get_lobby_state());
    // A refused player must not open the lobby's socket either.
    EXPECT_EQ(h.service.subscribes().size(), 0u);
  }
}

}  // namespace
}  // namespace fernwick::coop::lobby
