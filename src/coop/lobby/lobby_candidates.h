#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coop/api/lobby_records.h"
#include "coop/mods/lobby_mod_share.h"
#include "installations/registry/installation.h"

namespace fernwick::coop::lobby {

/// One of the user's installations offered to a lobby, with the content it can share.
struct LobbyCandidate {
  installations::registry::Installation installation;
  std::vector<api::ModRef> mods;
};

/// What the lobby's installation choices read of the installations.
struct LobbyInstallations {
  /// A fresh copy of the installation list, in its order.
  std::function<std::vector<installations::registry::Installation>()> list;
  std::function<std::optional<installations::registry::Installation>(const std::string& id)> find;
  std::function<std::filesystem::path(const installations::registry::Installation&)> game_dir;
};

/// Every installation, in the list's order, with the content it can share.
std::vector<LobbyCandidate> collect_lobby_candidates(const LobbyInstallations& installations);

/// The share of the installation with this id; empty lists when no installation has it.
mods::LobbyModShare lobby_mod_share_of(const LobbyInstallations& installations,
                                       const std::string& installation_id);

/// An installation that can play the lobby, and how many of the lobby's entries it lacks.
struct LobbyInstallationOption {
  std::string installation_id;
  std::uint32_t missing = 0;
};

/// The installations the page offers for the lobby, best first, and what a new one is called.
struct LobbyInstallationOptions {
  std::vector<LobbyInstallationOption> options;
  std::string fallback_name;
  bool fallback_downloads = false;
};

/// Same game version (surrounding blanks and ASCII letter case ignored), and then: a vanilla
/// lobby takes any loader; a loader lobby wants the same loader and none of its entries missing
/// from `mods`; a modpack lobby wants the same modpack version.
bool installation_satisfies_runtime(const installations::registry::Installation& installation,
                                    const std::vector<api::ModRef>& mods,
                                    const api::LobbyRuntime& runtime);

/// A loader lobby, the same game version and loader, and an installation not made from a
/// modpack: the lobby's missing content can be installed into it.
bool installation_fits_loader_runtime(const installations::registry::Installation& installation,
                                      const api::LobbyRuntime& runtime);

/// The installations of the candidates that satisfy the runtime, in the candidates' order.
std::vector<installations::registry::Installation> lobby_candidate_list(
    const std::vector<LobbyCandidate>& candidates, const api::LobbyRuntime& runtime);

/// The best installation for the runtime: the first that satisfies it, preferring those with
/// the lobby's loader; none when none does.
std::optional<installations::registry::Installation> sort_lobby_candidates(
    const api::LobbyRuntime& runtime, const std::vector<LobbyCandidate>& candidates);

/// The options for the runtime, fewest missing entries first (list order kept among equals).
LobbyInstallationOptions lobby_installation_options(const std::vector<LobbyCandidate>& candidates,
                                                    const api::LobbyRuntime& runtime);

/// The name proposed for a new installation of the lobby: the modpack's name, else
/// "Co-op {game version} {loader}", else "Co-op {game version}".
std::string lobby_fallback_name(const api::LobbyRuntime& runtime);

/// What the host reports of the installation with this id, its shareable content read from its
/// folders; none when no installation has that id.
std::optional<api::LocalRuntime> host_runtime_of(const LobbyInstallations& installations,
                                                 const std::string& installation_id);

/// The installation a joining player plays the lobby with (the best candidate) and what it
/// presents; none when no installation satisfies the runtime.
std::optional<std::pair<std::string, api::LocalRuntime>> choose_lobby_installation(
    const LobbyInstallations& installations, const api::LobbyRuntime& runtime);

}  // namespace fernwick::coop::lobby

template <>
struct fernwick::serde::Record<fernwick::coop::lobby::LobbyInstallationOption> {
  using T = fernwick::coop::lobby::LobbyInstallationOption;
  static constexpr std::string_view name = "LobbyInstallationOption";
  static constexpr auto fields =
      std::tuple{field("installation_id", &T::installation_id), field("missing", &T::missing)};
};

template <>
struct fernwick::serde::Record<fernwick::coop::lobby::LobbyInstallationOptions> {
  using T = fernwick::coop::lobby::LobbyInstallationOptions;
  static constexpr std::string_view name = "LobbyInstallationOptions";
  static constexpr auto fields =
      std::tuple{field("options", &T::options), field("fallback_name", &T::fallback_name),
                 field("fallback_downloads", &T::fallback_downloads)};
};
