#include "coop/lobby/lobby_commands.h"

#include <gtest/gtest.h>

#include "support/command_call.h"
#include "support/fakes/coop_harness.h"

namespace fernwick::coop::lobby {
namespace {

using command::Answer;

// The co-op state is filled once per process, as the wiring does.
test::CoopHarness& harness() {
  static auto* h = [] {
    auto* made = new test::CoopHarness();
    state::COOP_STATE.try_emplace(made->coop);
    return made;
  }();
  return *h;
}

std::string call(std::string_view name, std::string payload) {
  auto answer = test::call_command(lobby_commands(), name, std::move(payload), harness().runtime);
  return (answer.kind == Answer::Kind::kError ? "error: " : "") + answer.body;
}

TEST(LobbyCommandsTest, ALobbyFromCreationToClosingThroughTheCommands) {
  EXPECT_EQ(call("get_lobby_state", "{}"), "null");
  EXPECT_EQ(call("create_lobby", R"({"installationId":"nope"})"),
            "error: lobby.error.installationNotFound");
  EXPECT_EQ(call("create_lobby", "{}").rfind("error: invalid args `installationId`", 0), 0u);
  const auto created = nlohmann::json::parse(call(
      "create_lobby", R"({"installationId":"inst-1","compatibility":{"mc_version":"block"}})"));
  EXPECT_EQ(created["role"], "host");
  EXPECT_EQ(created["installation_id"], "inst-1");
  const auto create = harness().service.rest().requests("/api/v1/coop/public/lobbies");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].body,
            R"({"runtime":{"kind":"vanilla","mc_version":"1.20.1","loader":null,"modpack":null,)"
            R"("mods":[]},"compatibility":{"mc_version":"block"}})");
  EXPECT_EQ(nlohmann::json::parse(call("get_lobby_state", "{}"))["session_id"],
            created["session_id"]);
  EXPECT_EQ(call("join_lobby", R"({"sessionId":"abcdefghij12"})"),
            "error: lobby.join.alreadyInLobby");
  EXPECT_EQ(call("kick_lobby_player", R"({"uuid":"b"})"), "null");
  EXPECT_EQ(call("coop_service_online", "{}"), "true");
  EXPECT_EQ(call("close_lobby", "{}"), "null");
  EXPECT_EQ(call("leave_lobby", "{}"), "null");
  EXPECT_EQ(call("get_lobby_state", "{}"), "null");
  EXPECT_EQ(call("change_lobby_installation", R"({"installationId":"inst-2"})"),
            "error: lobby.error.notFound");
}

}  // namespace
}  // namespace fernwick::coop::lobby
