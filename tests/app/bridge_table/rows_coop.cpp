#include "app/bridge_table/bridge_table.h"

namespace fernwick::test::bridge {

using nlohmann::json;

// The co-op service is the fake of support/fakes/fake_coop_service.h: creating a lobby makes
// "lobby000001"; the seeded lobby "abcdefghij12" runs the fake game's version without mods.
Rows coop_rows(const BridgeWorld&) {
  return {
      value("coop_service_online", json::object()),
      value("get_lobby_state", json::object()),
      value("get_lobby_candidates", json::object()),
      value("get_lobby_mod_share", {{"installationId", Seeded::kFabric}}),
      value("create_lobby", {{"installationId", Seeded::kPlain}, {"compatibility", nullptr}}),
      value("get_lobby_state", json::object()),
      value("refresh_lobby", {{"sessionId", "lobby000001"}}),
      value("change_lobby_installation", {{"installationId", Seeded::kFabric}}),
      // Nobody joined the fresh lobby: kicking a player who is not there changes nothing.
      value("kick_lobby_player", {{"uuid", "22222222-3333-4444-8555-666666666666"}}),
      value("close_lobby", json::object()),

      value("join_lobby", {{"sessionId", Seeded::kLobby}}),
      value("get_lobby_installation_options", json::object()),
      value("prepare_lobby_installation",
            {{"installationId", Seeded::kPlain}, {"createNew", false}}),
      value("leave_lobby", json::object()),
  };
}

}  // namespace fernwick::test::bridge
