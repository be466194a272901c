/*
 * Checks how a lobby's runtime picks among the user's installations. collect_lobby_candidates
 * gathers them once, then the list of candidates, the options shown to the player and the single
 * best choice are worked out from that same collection. choose_lobby_installation covers the whole
 * path from the registry to an id with the runtime a joining player presents. Results are compared
 * in order, so the seeding order matters: it decides between installations that fit equally well.
 */
#include "coop/lobby/lobby_candidates.h"
#include "coop/lobby/host_runtime.h"

#include <gtest/gtest.h>

#include "seeded_installations.h"
#include "serde/json.h"

namespace fernwick::coop::lobby {
namespace {

using installations::registry::Installation;
using seeded::installation;
using seeded::lobby_mod;
using seeded::pack;
using seeded::SeededInstallations;
using settings::ModloaderType;

// Reduces installations to their ids in the same order, so a comparison also checks the order.
std::vector<std::string> ids(const std::vector<Installation>& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i.id);
  return out;
}

TEST(LobbyCandidatesTest, TheRuntimeDecidesWhichInstallationsAreCandidatesAndOptions) {
  SeededInstallations seeded;
  // The spaces are on purpose: the version must match 1.20.1 once they are ignored.
  seeded.add(installation("vanilla", " 1.20.1 "));
  seeded.add(installation("fabric-partial", "1.20.1", ModloaderType::kFabric), {"a"});
  seeded.add(installation("fabric-full", "1.20.1", ModloaderType::kFabric), {"a", "b", "c"});
  auto modpack = installation("modpack", "1.20.1", ModloaderType::kFabric);
  modpack.linked_modpack = pack("modrinth", "P", "pv");
  seeded.add(modpack, {"a"});
  seeded.add(installation("forge", "1.20.1", ModloaderType::kForge));
  // Written in capitals, while the lobby that should match it asks for 1.19.2-pre1.
  seeded.add(installation("quilt-old", "1.19.2-PRE1", ModloaderType::kQuilt));
  seeded.add(installation("fabric-none", "1.20.1", ModloaderType::kFabric));
  // Collected after the last add, so the seven installations are in it; the cases below change
  // only the runtime.
  const auto candidates = collect_lobby_candidates(seeded.installations());

  // One lobby runtime with the ids that fully satisfy it, the options as JSON text, and the id of
  // the best choice, which is empty when nothing fits.
  struct Case {
    const char* what;
    api::LobbyRuntime runtime;
    std::vector<std::string> candidates;
    std::string options;
    std::optional<std::string> best;
  };
  const auto fabric = api::LoaderRef{api::LobbyLoaderKind::kFabric, std::nullopt};
  // Missing entries are counted per installation: of a, b and c, fabric-partial lacks 2 and
  // fabric-none 3, and options are listed by rising count. The modpack installation is not offered
  // there, but fits once the lobby names no entries. The fallback name is the pack's own name;
  // when that is empty it is made of Co-op, the lobby's version as the lobby spells it, and the
  // loader, which a vanilla lobby leaves out. In these cases only the modpack lobbies expect
  // fallback_downloads to be true.
  const std::vector<Case> cases{
      {"vanilla lobby: every installation of the game version",
       {api::RuntimeKind::kVanilla, "1.20.1", std::nullopt, std::nullopt, {}},
       {"vanilla", "fabric-partial", "fabric-full", "modpack", "forge", "fabric-none"},
       R"({"options":[{"installation_id":"vanilla","missing":0},)"
       R"({"installation_id":"fabric-partial","missing":0},{"installation_id":"fabric-full","missing":0},)"
       R"({"installation_id":"modpack","missing":0},{"installation_id":"forge","missing":0},)"
       R"({"installation_id":"fabric-none","missing":0}],"fallback_name":"Co-op 1.20.1",)"
       R"("fallback_downloads":false})",
       "vanilla"},
      {"loader lobby: only complete ones are candidates, the others are options by what they lack",
       {api::RuntimeKind::kLoader,
        "1.20.1",
        fabric,
        std::nullopt,
        {lobby_mod("a"), lobby_mod("b"), lobby_mod("c")}},
       {"fabric-full"},
       R"({"options":[{"installation_id":"fabric-full","missing":0},)"
       R"({"installation_id":"fabric-partial","missing":2},)"
       R"({"installation_id":"fabric-none","missing":3}],"fallback_name":"Co-op 1.20.1 Fabric",)"
       R"("fallback_downloads":false})",
       "fabric-full"},
      {"loader lobby without entries: the modpack installation satisfies it too",
       {api::RuntimeKind::kLoader, "1.20.1", fabric, std::nullopt, {}},
       {"fabric-partial", "fabric-full", "modpack", "fabric-none"},
       R"({"options":[{"installation_id":"fabric-partial","missing":0},)"
       R"({"installation_id":"fabric-full","missing":0},{"installation_id":"modpack","missing":0},)"
       R"({"installation_id":"fabric-none","missing":0}],"fallback_name":"Co-op 1.20.1 Fabric",)"
       R"("fallback_downloads":false})",
       "fabric-partial"},
      {"modpack lobby: the same pack version, source letter case ignored",
       {api::RuntimeKind::kModpack,
        "1.20.1",
        fabric,
        api::ModpackRef{"Modrinth", "P", "pv", "", std::nullopt},
        {}},
       {"modpack"},
       R"({"options":[{"installation_id":"modpack","missing":0}],)"
       R"("fallback_name":"Co-op 1.20.1 Fabric","fallback_downloads":true})",
       "modpack"},
      {"modpack lobby of another pack version",
       {api::RuntimeKind::kModpack,
        "1.20.1",
        std::nullopt,
        api::ModpackRef{"modrinth", "P", "pv2", "Big Pack", std::nullopt},
        {}},
       {},
       R"({"options":[],"fallback_name":"Big Pack","fallback_downloads":true})",
       std::nullopt},
      {"another game version, letter case ignored",
       {api::RuntimeKind::kLoader,
        "1.19.2-pre1",
        api::LoaderRef{api::LobbyLoaderKind::kQuilt, std::nullopt},
        std::nullopt,
        {}},
       {"quilt-old"},
       R"({"options":[{"installation_id":"quilt-old","missing":0}],)"
       R"("fallback_name":"Co-op 1.19.2-pre1 Quilt","fallback_downloads":false})",
       "quilt-old"},
      {"a vanilla loader names no loader",
       {api::RuntimeKind::kVanilla,
        "1.21",
        api::LoaderRef{api::LobbyLoaderKind::kVanilla, std::nullopt},
        std::nullopt,
        {}},
       {},
       R"({"options":[],"fallback_name":"Co-op 1.21","fallback_downloads":false})",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ids(lobby_candidate_list(candidates, c.runtime)), c.candidates);
    EXPECT_EQ(serde::to_json(lobby_installation_options(candidates, c.runtime)), c.options);
    // The full collection goes in, not the filtered list, so this call has to leave out unfit
    // installations itself.
    const auto best = sort_lobby_candidates(c.runtime, candidates);
    EXPECT_EQ(best ? std::optional(best->id) : std::nullopt, c.best);
  }
}

TEST(LobbyCandidatesTest, TheBestCandidateHasTheLobbysLoaderAndPresentsItsContent) {
  SeededInstallations seeded;
  // Forge is seeded first and would be a candidate for a vanilla lobby too, so order alone would
  // choose it. The installation whose loader equals the lobby's must win, and of the two plain
  // ones the first seeded.
  seeded.add(installation("forge", "1.20.1", ModloaderType::kForge));
  seeded.add(installation("plain-a", "1.20.1"));
  seeded.add(installation("plain-b", "1.20.1"), {"a"});
  const api::LobbyRuntime vanilla{
      api::RuntimeKind::kVanilla, "1.20.1", std::nullopt, std::nullopt, {}};
  const auto chosen = choose_lobby_installation(seeded.installations(), vanilla);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->first, "plain-a");
  EXPECT_EQ(serde::to_json(chosen->second),
            R"({"mc_version":"1.20.1","loader":{"type":"vanilla"}})");

  // This installation is not seeded, because build_client_runtime takes the installation and its
  // entries directly. Unlike the host's report, the client's runtime carries the modpack and the
  // mods side by side.
  auto linked = installation("linked", "1.20.1", ModloaderType::kNeoForge);
  linked.linked_modpack = pack("curseforge", "9", "10");
  EXPECT_EQ(serde::to_json(build_client_runtime(linked, {lobby_mod("a")})),
            R"({"mc_version":"1.20.1","loader":{"type":"neoforge","version":"0.15.0"},)"
            R"("modpack":{"source":"curseforge","project_id":"9","version_id":"10","name":"Pack",)"
            R"("icon_url":null},"mods":[{"source":"modrinth","project_id":"a","version_id":"a-v",)"
            R"("file_name":"a.jar","name":"a","kind":"mod"}]})");
  // No seeded installation has version 1.12, so there is nothing to choose and the result is
  // empty.
  EXPECT_FALSE(choose_lobby_installation(
      seeded.installations(),
      {api::RuntimeKind::kVanilla, "1.12", std::nullopt, std::nullopt, {}}));
}

}  // namespace
}  // namespace fernwick::coop::lobby
