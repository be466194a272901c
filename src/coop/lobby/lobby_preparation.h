#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "coop/api/lobby_records.h"
#include "coop/lobby/lobby_candidates.h"
#include "coop/mods/lobby_mod_installer.h"
#include "coop/state/coop_state.h"
#include "core/set_once.h"
#include "installations/registry/installation.h"

namespace fernwick::coop::lobby {

/// What preparing an installation for a lobby uses of the installations and the content.
struct PreparationServices {
  std::function<std::optional<installations::registry::Installation>(const std::string& id)>
      find_installation;
  /// A new installation for the runtime (its modpack installed, or a plain one).
  std::function<boost::asio::awaitable<installations::registry::Installation>(
      const api::LobbyRuntime&)>
      create_installation;
  /// Whether an installation the user picked can play the lobby.
  std::function<bool(const installations::registry::Installation&, const api::LobbyRuntime&)> fits;
  /// The best of the user's installations for the runtime, if one fits.
  std::function<std::optional<installations::registry::Installation>(const api::LobbyRuntime&)>
      best_candidate;
  /// The lobby content the installation already has (entries with a known origin).
  std::function<std::vector<api::ModRef>(const installations::registry::Installation&)>
      shared_entries;
  std::function<std::filesystem::path(const installations::registry::Installation&)> game_dir;
  mods::LobbyContentSources sources;
  std::function<std::size_t()> download_limit = [] { return std::size_t{1}; };
  /// The ending of the co-op service's relay host names.
  std::string relay_suffix;
  /// The installations the lobby's choices are made among.
  LobbyInstallations installations;
};

/// Services whose installation lookups, fit check, best candidate and shared content are read
/// from the installations and their content folders; the rest is left to the caller.
PreparationServices preparation_over(LobbyInstallations installations);

/// The preparation services of the process, filled once by the wiring.
inline constinit SetOnce<PreparationServices> LOBBY_PREPARATION{
    "Lobby preparation not initialized", "Lobby preparation already initialized"};

/// The server list's name of the lobby: the modpack's name, else "Co-op {game version}".
std::string lobby_server_label(const api::LobbyRuntime& runtime);

/// Picks or creates the installation that plays the current lobby, installs the lobby content
/// it lacks, puts the lobby's relay first in its server list and records it in the lobby the
/// preparation started for (not in one that took its place meanwhile).
boost::asio::awaitable<installations::registry::Installation> prepare_lobby_installation(
    std::shared_ptr<state::CoopState> coop, std::optional<std::string> installation_id,
    bool create_new, const PreparationServices& services);

}  // namespace fernwick::coop::lobby
