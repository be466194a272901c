/*
 * Tests the step that makes a player's installation ready for a lobby: find the installation,
 * download the entries it does not share yet, put the lobby's server in servers.dat and record the
 * installation in the lobby. The fixture replaces the surrounding services with small callbacks
 * over a temporary folder and a fake provider, and a test changes a callback to create its
 * situation. The order matters: a failed download must leave the server list and the lobby
 * untouched, and the result is recorded only if the same session is still active.
 */
#include "coop/lobby/lobby_preparation.h"

#include <gtest/gtest.h>

#include "coop/lobby/lobby_service.h"
#include "nbt/server_list.h"
#include "support/fakes/coop_harness.h"
#include "support/fakes/fake_content_provider.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::coop::lobby {
namespace {

namespace fs = std::filesystem;
using installations::registry::Installation;

// Derives the version and file name from the project: need becomes version need-v and file
// need.jar. The downloaded file is then looked for as need-v.jar, after the version.
api::ModRef entry(std::string project, std::string name,
                  api::ContentKind kind = api::ContentKind::kMod) {
  return {"modrinth", project, project + "-v", project + ".jar", std::move(name), kind};
}

// The server address stays the same whatever session id is given, so two lobbies made here are
// told apart by session id and mods alone.
state::ActiveLobby player_lobby(std::string session_id, std::vector<api::ModRef> mods) {
  state::ActiveLobby lobby;
  lobby.session_id = std::move(session_id);
  lobby.server_address = "abcdefghij12.play.fernwick.app";
  lobby.host_name = "Hosty";
  lobby.runtime = {.kind = api::RuntimeKind::kLoader,
                   .mc_version = "1.20.1",
                   .loader = api::LoaderRef{api::LobbyLoaderKind::kFabric, std::nullopt},
                   .modpack = std::nullopt,
                   .mods = std::move(mods)};
  return lobby;
}

// The callbacks capture this and read the members when called, so a test may replace share after
// construction, but the fixture must not be copied or moved.
struct Preparation {
  Preparation() {
    services.find_installation = [this](const std::string& id) -> std::optional<Installation> {
      if (id != "fabric-1") return std::nullopt;
      return installation;
    };
    // Fit is not under test here, so every installation is accepted.
    services.fits = [](const Installation&, const api::LobbyRuntime&) { return true; };
    services.best_candidate = [this](const api::LobbyRuntime&) {
      return std::optional(installation);
    };
    services.shared_entries = [this](const Installation&) { return share(); };
    services.game_dir = [this](const Installation&) { return game.path(); };
    services.sources.provider =
        [this](std::string_view source) -> const content::providers::ModificationProvider* {
      return source == "modrinth" ? &provider : nullptr;
    };
    services.download_limit = [] { return std::size_t{2}; };
    services.relay_suffix = ".play.fernwick.app";
    installation.id = "fabric-1";
    installation.version = "1.20.1";
  }
  void put(state::ActiveLobby lobby) {
    h.coop->with_lobby([&](std::optional<state::ActiveLobby>& slot) { slot = std::move(lobby); });
  }
  // Gives the error key of a preparation, or the text no error when it succeeds. Exceptions of
  // another type pass through and fail the test.
  std::string failure(std::optional<std::string> id = std::nullopt) {
    try {
      h.run(prepare_lobby_installation(h.coop, std::move(id), false, services));
    } catch (const LobbyError& error) {
      return error.what();
    }
    return "no error";
  }
  test::CoopHarness h;
  test::TempFolder game;
  test::FakeContentProvider provider;
  Installation installation;
  std::function<std::vector<api::ModRef>()> share = [] { return std::vector<api::ModRef>{}; };
  PreparationServices services;
};

TEST(LobbyPreparationTest, InstallsOnlyWhatIsMissingAndListsTheLobbysServer) {
  Preparation p;
  // The lobby is looked for before the installation: without one, an unknown id gives the same
  // answer as no id. Only once a lobby is there does the id get its own error.
  EXPECT_EQ(p.failure(), "lobby.error.notFound");
  EXPECT_EQ(p.failure("other"), "lobby.error.notFound");
  p.put(player_lobby("abcdefghij12", {entry("have", "Have"), entry("need", "Need")}));
  p.share = [] { return std::vector<api::ModRef>{entry("have", "Have")}; };
  EXPECT_EQ(p.failure("unknown"), "lobby.error.installationNotFound");
  p.h.events.clear();

  const auto prepared =
      p.h.run(prepare_lobby_installation(p.h.coop, "fabric-1", false, p.services));
  EXPECT_EQ(prepared.id, "fabric-1");
  // have is shared already and is left alone, so one file is downloaded.
  EXPECT_TRUE(fs::exists(p.game / "mods" / "need-v.jar"));
  EXPECT_FALSE(fs::exists(p.game / "mods" / "have-v.jar"));
  EXPECT_EQ(nbt::read_server_list(p.game / "servers.dat"),
            (std::vector<nbt::ServerEntry>{
                {"Fernwick: Co-op 1.20.1", "abcdefghij12.play.fernwick.app"}}));
  // The installation is announced after the progress events, when the content is in place.
  EXPECT_EQ(p.h.event_names(),
            (std::vector<std::string>{"lobby:mods", "lobby:mods", "lobby:mods", "lobby:state"}));
  EXPECT_EQ(p.h.events.payloads("lobby:state")[0]["installation_id"], "fabric-1");
}

TEST(LobbyPreparationTest, FailedContentIsReportedAndNothingElseChanges) {
  Preparation p;
  // Both entries are expected to fail, one of them not a mod, to show that failures are collected
  // instead of stopping at the first.
  p.put(player_lobby("abcdefghij12", {entry("bad-mod", "Broken"),
                                      entry("bad-pack", "Pack", api::ContentKind::kResourcePack)}));
  EXPECT_EQ(p.failure(), "lobby.error.modsInstallFailed");
  const auto names = p.h.event_names();
  // Guards the call to back() below, which needs a list that is not empty.
  ASSERT_GE(names.size(), 2u);
  // Progress ends with the phase done even when entries failed; the failures follow in an event of
  // their own, and no lobby:state comes after it.
  EXPECT_EQ(p.h.events.payloads("lobby:mods").back()["phase"], "done");
  EXPECT_EQ(names.back(), "lobby:mods_failed");
  const auto failed = p.h.events.payloads("lobby:mods_failed")[0];
  EXPECT_EQ(failed.size(), 2u);
  EXPECT_FALSE(fs::exists(p.game / "servers.dat"));
  EXPECT_FALSE(p.h.coop->get_lobby_state()->installation_id);
}

// The installation's folder as a player's disk holds it: not made yet, or with the game's own
// server list that still names an earlier lobby. The lobby's server goes first, the earlier
// lobby's entry goes, and every server of the player stays in its order.
TEST(LobbyPreparationTest, TheLobbysServerJoinsTheServerListThePlayersDiskHolds) {
  {
    Preparation p;
    p.put(player_lobby("abcdefghij12", {}));
    // Two levels that do not exist yet. The lobby has no mods, so no download creates the folder
    // and writing the server list has to do it.
    const fs::path unmade = p.game / "installations" / "fabric-1";
    p.services.game_dir = [&](const Installation&) { return unmade; };
    p.h.run(prepare_lobby_installation(p.h.coop, "fabric-1", false, p.services));
    EXPECT_EQ(nbt::read_server_list(unmade / "servers.dat"),
              (std::vector<nbt::ServerEntry>{
                  {"Fernwick: Co-op 1.20.1", "abcdefghij12.play.fernwick.app"}}));
  }
  FW_REQUIRE_SHARED_FIXTURE(game_list, "nbt/servers.dat");
  Preparation p;
  fs::copy_file(game_list, p.game / "servers.dat");
  // Read before the earlier lobby's entry is added, so this holds the servers that must survive.
  const auto players_servers = nbt::read_server_list(p.game / "servers.dat");
  // With an empty list the check of the order below would prove nothing.
  ASSERT_FALSE(players_servers.empty());
  // The address ends in the suffix passed last, as the new lobby's does. That marks it as a
  // lobby's entry which the next one replaces.
  nbt::set_lobby_server_entry(p.game.path(), "zzzzzzzzzz99.play.fernwick.app", "Earlier",
                              ".play.fernwick.app");
  p.put(player_lobby("abcdefghij12", {}));
  p.h.run(prepare_lobby_installation(p.h.coop, "fabric-1", false, p.services));
  std::vector<nbt::ServerEntry> expected{
      {"Fernwick: Co-op 1.20.1", "abcdefghij12.play.fernwick.app"}};
  expected.insert(expected.end(), players_servers.begin(), players_servers.end());
  EXPECT_EQ(nbt::read_server_list(p.game / "servers.dat"), expected);
}

// The lobby may end and another take its place while the content installs: the installation
// belongs to the lobby the preparation was for, not to the new one.
TEST(LobbyPreparationTest, OnlyTheLobbyOfItsSessionLearnsTheInstallation) {
  Preparation p;
  p.put(player_lobby("abcdefghij12", {entry("need", "Need")}));
  // The callback serves as a hook: it runs during the preparation, after its lobby was read and
  // before the result is recorded, and swaps in another session at that point.
  p.share = [&] {
    p.put(player_lobby("zzzzzzzzzz99", {}));
    return std::vector<api::ModRef>{};
  };
  p.h.events.clear();
  p.h.run(prepare_lobby_installation(p.h.coop, std::nullopt, false, p.services));
  // The preparation itself succeeds, but the new lobby must neither get the installation nor cause
  // a state event.
  EXPECT_FALSE(p.h.coop->get_lobby_state()->installation_id);
  EXPECT_EQ(p.h.events.count("lobby:state"), 0u);
}

}  // namespace
}  // namespace fernwick::coop::lobby
