/*
 * Drives the lobby through its named commands with JSON payloads, as the page would, and checks
 * the JSON or error text that comes back. The commands work on two process-wide slots, the co-op
 * state and the preparation services, which are filled on first use by harness() and kit(). Both
 * objects live until the process ends and are shared by the tests, so a test has to leave without
 * an active lobby, and installations seeded by one test stay for the next. Files, server list and
 * events are checked where a command's answer does not show its effect.
 */
#include "coop/lobby/lobby_commands.h"

#include <gtest/gtest.h>

#include "coop/lobby/lobby_preparation.h"
#include "installations/content/content_kind.h"
#include "installations/content/content_origin.h"
#include "nbt/server_list.h"
#include "seeded_installations.h"
#include "support/command_call.h"
#include "support/fakes/coop_harness.h"
#include "support/fakes/fake_content_provider.h"

namespace fernwick::coop::lobby {
namespace {

namespace fs = std::filesystem;
using command::Answer;
using installations::registry::Installation;
using seeded::installation;
using seeded::ModloaderType;

// The user's installations and a content source, behind the process's preparation services.
struct LobbyInstallationsKit {
  // The callbacks capture this and are handed to a process-wide slot, so the kit must neither move
  // nor be destroyed while commands can run. kit() ensures that by allocating it once and keeping
  // it.
  LobbyInstallationsKit() {
    auto services = preparation_over(seeded.installations());
    // The new installation is registered before it is returned, so later lookups by id find it. It
    // is always Fabric, which matches the lobby the test sets up.
    services.create_installation =
        [this](const api::LobbyRuntime& runtime) -> boost::asio::awaitable<Installation> {
      auto made = installation("created", runtime.mc_version, ModloaderType::kFabric);
      seeded.add(made);
      co_return made;
    };
    services.sources.provider =
        [this](std::string_view source) -> const content::providers::ModificationProvider* {
      return source == "modrinth" ? &provider : nullptr;
    };
    // Notes for a downloaded file which project, source and version it came from. The test later
    // expects such files to count as content the installation shares, so that a second preparation
    // does not download them again.
    services.sources.record_origin = [](const api::ModRef& entry, const fs::path& folder,
                                        const content::providers::InstalledFile& installed) {
      installations::content::record_origins(
          folder, installations::content::kMods,
          {{installed.file_name,
            {entry.project_id, entry.source, entry.version_id, std::nullopt, std::nullopt},
            std::nullopt,
            std::nullopt}},
          [](const fs::path&) { return std::optional<installations::content::EntryReader>(); });
    };
    services.relay_suffix = ".play.fernwick.app";
    LOBBY_PREPARATION.try_emplace(std::move(services));
  }
  seeded::SeededInstallations seeded;
  test::FakeContentProvider provider;
};

// The co-op state and the preparation services are filled once per process, as the wiring does.
test::CoopHarness& harness() {
  // The harness is deliberately not deleted, since the co-op state it places in the process-wide
  // slot is used by commands of later tests.
  static auto* h = [] {
    auto* made = new test::CoopHarness();
    state::COOP_STATE.try_emplace(made->coop);
    return made;
  }();
  return *h;
}

LobbyInstallationsKit& kit() {
  static auto* made = new LobbyInstallationsKit();
  return *made;
}

// Both slots must be filled before a command runs: kit() is called for that effect alone, and
// harness() fills the other while the arguments are made. Errors come back with a prefix, so a
// test can tell an error key from a normal body.
std::string call(std::string_view name, std::string payload) {
  kit();
  auto answer = test::call_command(lobby_commands(), name, std::move(payload), harness().runtime);
  return (answer.kind == Answer::Kind::kError ? "error: " : "") + answer.body;
}

TEST(LobbyCommandsTest, ALobbyFromCreationToClosingThroughTheCommands) {
  EXPECT_EQ(call("get_lobby_state", "{}"), "null");
  EXPECT_EQ(call("create_lobby", R"({"installationId":"nope"})"),
            "error: lobby.error.installationNotFound");
  // rfind with position 0 asks whether the text starts with this, leaving the rest of the parser's
  // message open.
  EXPECT_EQ(call("create_lobby", "{}").rfind("error: invalid args `installationId`", 0), 0u);
  const auto created = nlohmann::json::parse(call(
      "create_lobby", R"({"installationId":"inst-1","compatibility":{"mc_version":"block"}})"));
  EXPECT_EQ(created["role"], "host");
  EXPECT_EQ(created["installation_id"], "inst-1");
  const auto create = harness().service.rest().requests("/api/v1/coop/public/lobbies");
  ASSERT_EQ(create.size(), 1u);
  // The compatibility settings must reach the service unchanged, next to the runtime built from
  // the installation.
  EXPECT_EQ(create[0].body, R"({"runtime":{"mc_version":"1.20.1","loader":{"type":"vanilla"}},)"
                            R"("compatibility":{"mc_version":"block"}})");
  EXPECT_EQ(nlohmann::json::parse(call("get_lobby_state", "{}"))["session_id"],
            created["session_id"]);
  // Hosting counts as being in a lobby, so joining is refused.
  EXPECT_EQ(call("join_lobby", R"({"sessionId":"abcdefghij12"})"),
            "error: lobby.join.alreadyInLobby");
  EXPECT_EQ(call("kick_lobby_player", R"({"uuid":"b"})"), "null");
  EXPECT_EQ(call("coop_service_online", "{}"), "true");
  EXPECT_EQ(call("close_lobby", "{}"), "null");
  // The lobby is already closed here; leaving once more must succeed quietly.
  EXPECT_EQ(call("leave_lobby", "{}"), "null");
  EXPECT_EQ(call("get_lobby_state", "{}"), "null");
  EXPECT_EQ(call("change_lobby_installation", R"({"installationId":"inst-2"})"),
            "error: lobby.error.notFound");
}

// Takes the ids in the order of the JSON array. Each record must have a text id, because reading a
// key through a const object does not check that it exists.
std::vector<std::string> ids_of(const std::string& installations_json) {
  std::vector<std::string> ids;
  for (const auto& record : nlohmann::json::parse(installations_json)) ids.push_back(record["id"]);
  return ids;
}

TEST(LobbyCommandsTest, APlayerPicksAnInstallationAndGetsOnlyWhatItLacks) {
  auto& seeded = kit().seeded;
  seeded.add(installation("fabric-partial", "1.20.1", ModloaderType::kFabric), {"a"});
  seeded.add(installation("fabric-full", "1.20.1", ModloaderType::kFabric), {"a", "b", "c"});
  seeded.add(installation("forge", "1.20.1", ModloaderType::kForge), {"a"});
  // Without a lobby the two queries answer with empty results, while preparing an installation is
  // an error.
  EXPECT_EQ(call("get_lobby_candidates", "{}"), "[]");
  EXPECT_EQ(call("get_lobby_installation_options", "{}"),
            R"({"options":[],"fallback_name":"","fallback_downloads":false})");
  EXPECT_EQ(call("prepare_lobby_installation", R"({"installationId":"fabric-partial"})"),
            "error: lobby.error.notFound");
  // An unknown installation is no error here; it simply has nothing to share.
  EXPECT_EQ(call("get_lobby_mod_share", R"({"installationId":"nope"})"),
            R"({"mods":[],"local_only":[]})");
  EXPECT_EQ(call("get_lobby_mod_share", R"({"installationId":"forge"})"),
            R"({"mods":[{"source":"modrinth","project_id":"a","version_id":"a-v",)"
            R"("file_name":"a.jar","name":"a","kind":"mod"}],"local_only":[]})");

  // The lobby is written straight into the state instead of being joined, so the test controls the
  // runtime exactly. installation_id stays unset until a preparation fills it.
  state::ActiveLobby lobby;
  lobby.session_id = "abcdefghij12";
  lobby.server_address = "abcdefghij12.play.fernwick.app";
  lobby.host_name = "Hosty";
  lobby.runtime = {api::RuntimeKind::kLoader,
                   "1.20.1",
                   api::LoaderRef{api::LobbyLoaderKind::kFabric, std::nullopt},
                   std::nullopt,
                   {seeded::lobby_mod("a"), seeded::lobby_mod("b"), seeded::lobby_mod("c")}};
  harness().coop->with_lobby(
      [&](std::optional<state::ActiveLobby>& slot) { slot = std::move(lobby); });

  EXPECT_EQ(ids_of(call("get_lobby_candidates", "{}")), (std::vector<std::string>{"fabric-full"}));
  EXPECT_EQ(call("get_lobby_installation_options", "{}"),
            R"({"options":[{"installation_id":"fabric-full","missing":0},)"
            R"({"installation_id":"fabric-partial","missing":2}],)"
            R"("fallback_name":"Co-op 1.20.1 Fabric","fallback_downloads":false})");
  EXPECT_EQ(call("prepare_lobby_installation", R"({"installationId":"nope"})"),
            "error: lobby.error.installationNotFound");
  // Forge exists but has the wrong loader, which downloads cannot mend. Merely lacking mods is no
  // obstacle, as fabric-partial shows below.
  EXPECT_EQ(call("prepare_lobby_installation", R"({"installationId":"forge"})"),
            "error: lobby.error.incompatible");

  // Cleared so that the progress read below belongs to this preparation.
  harness().events.clear();
  const auto prepared = nlohmann::json::parse(
      call("prepare_lobby_installation", R"({"installationId":"fabric-partial"})"));
  EXPECT_EQ(prepared["id"], "fabric-partial");
  const auto mods = seeded.root / "fabric-partial" / "mods";
  // Downloads are named after the version id, so a-v.jar would exist only if the mod that was
  // already there had been fetched again.
  EXPECT_FALSE(fs::exists(mods / "a-v.jar"));
  EXPECT_TRUE(fs::exists(mods / "b-v.jar"));
  EXPECT_TRUE(fs::exists(mods / "c-v.jar"));
  // Three entries in the lobby less the one already present leaves 2.
  EXPECT_EQ(harness().events.payloads("lobby:mods").back()["total"], 2);
  EXPECT_EQ(harness().coop->get_lobby_state()->installation_id, "fabric-partial");
  EXPECT_EQ(nbt::read_server_list(seeded.root / "fabric-partial" / "servers.dat"),
            (std::vector<nbt::ServerEntry>{
                {"Fernwick: Co-op 1.20.1", "abcdefghij12.play.fernwick.app"}}));
  // What was installed counts as shared: the installation now satisfies the lobby.
  EXPECT_EQ(ids_of(call("get_lobby_candidates", "{}")),
            (std::vector<std::string>{"fabric-partial", "fabric-full"}));

  // Without a choice the best candidate is taken; asked for a new one, one is made.
  harness().events.clear();
  // Both Fabric installations now fit and fabric-partial was seeded first. It lacks nothing, so no
  // progress is sent either.
  EXPECT_EQ(nlohmann::json::parse(call("prepare_lobby_installation", "{}"))["id"],
            "fabric-partial");
  EXPECT_EQ(harness().events.count("lobby:mods"), 0u);
  // createNew wins over the id: the same unknown id was an error above. The new installation
  // starts empty, so the lobby's mods are downloaded into it.
  EXPECT_EQ(nlohmann::json::parse(call("prepare_lobby_installation",
                                       R"({"installationId":"nope","createNew":true})"))["id"],
            "created");
  EXPECT_TRUE(fs::exists(seeded.root / "created" / "mods" / "b-v.jar"));
  EXPECT_EQ(harness().coop->get_lobby_state()->installation_id, "created");
  // The state outlives this test, so the lobby is taken out again by hand.
  harness().coop->with_lobby([](std::optional<state::ActiveLobby>& slot) { slot.reset(); });
}

}  // namespace
}  // namespace fernwick::coop::lobby
