/*
 * Matches the user's installations against a lobby's runtime and turns the chosen one into the
 * runtime record sent to the service. collect_lobby_candidates reads the list and content folders
 * once, and the choosing functions then work on that snapshot without touching the disk.
 * installation_satisfies_runtime decides who can play as is, while
 * installation_fits_loader_runtime also admits those that lack content. Nothing is cached here, so
 * each collection reads the folders again.
 */
#include "coop/lobby/lobby_candidates.h"

#include <algorithm>

#include "coop/lobby/host_runtime.h"
#include "coop/mods/lobby_mod_share.h"
#include "util/text/utf8.h"

namespace fernwick::coop::lobby {
namespace {

namespace text = util::text;
using installations::registry::Installation;

// Compares whole version strings after trimming, with no notion of ranges: " 1.20.1 " matches
// "1.20.1", but "1.20" does not.
bool same_game_version(const Installation& installation, const api::LobbyRuntime& runtime) {
  return text::equals_ascii_ci(text::trim_unicode_whitespace(installation.version),
                               text::trim_unicode_whitespace(runtime.mc_version));
}

// Needs a modpack on both sides, so an installation without a linked one never matches. The source
// ignores ASCII letter case, while the project and version ids must be identical: another version
// of the same project is refused.
bool same_modpack(const Installation& installation, const api::LobbyRuntime& runtime) {
  const auto& have = installation.linked_modpack;
  const auto& want = runtime.modpack;
  return have && want && text::equals_ascii_ci(have->source, want->source) &&
         have->project_id == want->project_id && have->version_id == want->version_id;
}

}  // namespace

std::string lobby_fallback_name(const api::LobbyRuntime& runtime) {
  // A modpack with an empty name falls through to the loader and version forms, so the result is
  // never blank.
  if (runtime.modpack && !runtime.modpack->name.empty()) return runtime.modpack->name;
  if (auto loader = modloader_of_runtime(runtime)) {
    return "Co-op " + runtime.mc_version + " " + std::string(settings::loader_name(loader->type));
  }
  return "Co-op " + runtime.mc_version;
}

std::vector<LobbyCandidate> collect_lobby_candidates(const LobbyInstallations& installations) {
  std::vector<LobbyCandidate> candidates;
  for (auto& installation : installations.list()) {
    // The folder lookup reads the installation, so it has to come before the push_back below moves
    // that installation away.
    auto share = mods::build_lobby_mod_share(installations.game_dir(installation));
    candidates.push_back({std::move(installation), std::move(share.mods)});
  }
  return candidates;
}

mods::LobbyModShare lobby_mod_share_of(const LobbyInstallations& installations,
                                       const std::string& installation_id) {
  auto installation = installations.find(installation_id);
  if (!installation) return {};
  return mods::build_lobby_mod_share(installations.game_dir(*installation));
}

bool installation_satisfies_runtime(const Installation& installation,
                                    const std::vector<api::ModRef>& mods,
                                    const api::LobbyRuntime& runtime) {
  if (!same_game_version(installation, runtime)) return false;
  // The loader is ignored here; sort_lobby_candidates later puts installations with the lobby's
  // own loader first.
  if (runtime.kind == api::RuntimeKind::kVanilla) return true;
  if (runtime.kind == api::RuntimeKind::kLoader) {
    // The loader is compared first, so the entry lists are compared just for installations whose
    // loader already matches.
    return installation_loader_kind(installation) == api::runtime_loader_kind(runtime) &&
           mods::missing_lobby_entries(runtime.mods, mods).empty();
  }
  if (runtime.kind == api::RuntimeKind::kModpack) return same_modpack(installation, runtime);
  // A kind other than the three above matches no installation.
  return false;
}

// Leaves the mods unchecked on purpose of its contract: lobby_installation_options counts what is
// missing, and the preparation installs it.
bool installation_fits_loader_runtime(const Installation& installation,
                                      const api::LobbyRuntime& runtime) {
  return runtime.kind == api::RuntimeKind::kLoader && same_game_version(installation, runtime) &&
         installation_loader_kind(installation) == api::runtime_loader_kind(runtime) &&
         !installation.linked_modpack;
}

std::vector<Installation> lobby_candidate_list(const std::vector<LobbyCandidate>& candidates,
                                               const api::LobbyRuntime& runtime) {
  std::vector<Installation> fitting;
  for (const auto& candidate : candidates) {
    if (installation_satisfies_runtime(candidate.installation, candidate.mods, runtime)) {
      fitting.push_back(candidate.installation);
    }
  }
  return fitting;
}

std::optional<Installation> sort_lobby_candidates(const api::LobbyRuntime& runtime,
                                                  const std::vector<LobbyCandidate>& candidates) {
  auto fitting = lobby_candidate_list(candidates, runtime);
  const auto wanted = api::runtime_loader_kind(runtime);
  // A stable partition keeps list order within both groups. If the wanted kind is vanilla and the
  // fitting list is Fabric A, vanilla B, vanilla C, the order becomes B, C, A and B is returned.
  // In a loader lobby all fitting ones already match, so nothing moves.
  std::ranges::stable_partition(fitting, [&](const Installation& installation) {
    return installation_loader_kind(installation) == wanted;
  });
  // Must precede front(), which is undefined on an empty vector.
  if (fitting.empty()) return std::nullopt;
  return std::move(fitting.front());
}

LobbyInstallationOptions lobby_installation_options(const std::vector<LobbyCandidate>& candidates,
                                                    const api::LobbyRuntime& runtime) {
  LobbyInstallationOptions answer;
  for (const auto& candidate : candidates) {
    // The second test keeps loader installations that fail the first one just for missing entries;
    // they are offered together with their count.
    if (!installation_satisfies_runtime(candidate.installation, candidate.mods, runtime) &&
        !installation_fits_loader_runtime(candidate.installation, runtime)) {
      continue;
    }
    // Stays 0 for vanilla and modpack lobbies, whose candidates passed without a comparison of
    // entries.
    std::uint32_t missing = 0;
    if (runtime.kind == api::RuntimeKind::kLoader) {
      missing = static_cast<std::uint32_t>(
          mods::missing_lobby_entries(runtime.mods, candidate.mods).size());
    }
    answer.options.push_back({candidate.installation.id, missing});
  }
  // Counts of 3, 0, 3 become 0, 3, 3, with the two equal ones still in list order.
  std::ranges::stable_sort(answer.options, {}, &LobbyInstallationOption::missing);
  answer.fallback_name = lobby_fallback_name(runtime);
  answer.fallback_downloads = runtime.modpack.has_value();
  return answer;
}

std::optional<api::LocalRuntime> host_runtime_of(const LobbyInstallations& installations,
                                                 const std::string& installation_id) {
  auto installation = installations.find(installation_id);
  if (!installation) return std::nullopt;
  auto share = mods::build_lobby_mod_share(installations.game_dir(*installation));
  return build_host_runtime(*installation, std::move(share.mods));
}

std::optional<std::pair<std::string, api::LocalRuntime>> choose_lobby_installation(
    const LobbyInstallations& installations, const api::LobbyRuntime& runtime) {
  const auto candidates = collect_lobby_candidates(installations);
  auto best = sort_lobby_candidates(runtime, candidates);
  if (!best) return std::nullopt;
  // The best installation was copied out of these same candidates, so its id is found and the
  // result is dereferenced without an end check. This reuses the mods already read instead of
  // scanning the folder a second time.
  const auto chosen = std::ranges::find(candidates, best->id, [](const LobbyCandidate& candidate) {
    return candidate.installation.id;
  });
  return std::pair{best->id, build_client_runtime(*best, chosen->mods)};
}

}  // namespace fernwick::coop::lobby
