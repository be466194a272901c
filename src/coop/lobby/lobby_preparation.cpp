/*
 * Gets an installation ready to play the current lobby. preparation_over builds the lookup, fit
 * and candidate callbacks from the installations, and prepare_lobby_installation runs the steps in
 * order: copy the lobby, choose or create an installation, install missing mods, write the server
 * entry, record the id. The work in between happens outside with_lobby, so the lobby may change
 * meanwhile, and the session id is compared again at the end. An error in a step stops the later
 * ones but does not undo what was already written.
 */
#include "coop/lobby/lobby_preparation.h"

#include <algorithm>

#include "coop/lobby/lobby_service.h"
#include "coop/mods/lobby_mod_share.h"
#include "nbt/error.h"
#include "nbt/server_list.h"

namespace fernwick::coop::lobby {
namespace {

namespace asio = boost::asio;
using installations::registry::Installation;

// What the preparation needs from the lobby, copied so that it stays valid across suspensions. The
// session id later tells whether the slot still holds the same lobby.
struct LobbyCopy {
  std::string session_id;
  api::LobbyRuntime runtime;
  std::string server_address;
};

// Tries the choices in a fixed order: create_new wins over an id, and an id over the best
// candidate. An id that is unknown or does not fit raises an error and never falls back to another
// installation. The parameters are references, so the caller has to keep them alive until the
// coroutine finishes.
asio::awaitable<Installation> choose_installation(const LobbyCopy& lobby,
                                                  const std::optional<std::string>& id,
                                                  bool create_new,
                                                  const PreparationServices& services) {
  if (create_new) co_return co_await services.create_installation(lobby.runtime);
  if (id) {
    auto found = services.find_installation(*id);
    if (!found) throw LobbyError("lobby.error.installationNotFound");
    if (!services.fits(*found, lobby.runtime)) throw LobbyError("lobby.error.incompatible");
    co_return std::move(*found);
  }
  if (auto best = services.best_candidate(lobby.runtime)) co_return std::move(*best);
  co_return co_await services.create_installation(lobby.runtime);
}

}  // namespace

PreparationServices preparation_over(LobbyInstallations installations) {
  PreparationServices services;
  services.find_installation = installations.find;
  services.game_dir = installations.game_dir;
  // Captures a copy of the function, because the local installations object is moved from below.
  services.shared_entries = [game_dir = installations.game_dir](const Installation& installation) {
    return mods::build_lobby_mod_share(game_dir(installation)).mods;
  };
  // Accepts a loader installation that still lacks entries, since the preparation installs those
  // afterwards.
  services.fits = [shared = services.shared_entries](const Installation& installation,
                                                     const api::LobbyRuntime& runtime) {
    return installation_satisfies_runtime(installation, shared(installation), runtime) ||
           installation_fits_loader_runtime(installation, runtime);
  };
  services.best_candidate = [installations](const api::LobbyRuntime& runtime) {
    return sort_lobby_candidates(runtime, collect_lobby_candidates(installations));
  };
  // Comes last: the assignments and captures above copy from this object and would get emptied
  // functions after the move.
  services.installations = std::move(installations);
  return services;
}

std::string lobby_server_label(const api::LobbyRuntime& runtime) {
  if (runtime.modpack && !runtime.modpack->name.empty()) return runtime.modpack->name;
  return "Co-op " + runtime.mc_version;
}

asio::awaitable<Installation> prepare_lobby_installation(std::shared_ptr<state::CoopState> coop,
                                                         std::optional<std::string> installation_id,
                                                         bool create_new,
                                                         const PreparationServices& services) {
  const auto lobby = coop->with_lobby([](std::optional<state::ActiveLobby>& current) {
    if (!current) return std::optional<LobbyCopy>();
    return std::optional(LobbyCopy{current->session_id, current->runtime, current->server_address});
  });
  if (!lobby) throw LobbyError("lobby.error.notFound");
  auto choosing = choose_installation(*lobby, installation_id, create_new, services);
  Installation installation = co_await std::move(choosing);
  if (lobby->runtime.kind == api::RuntimeKind::kLoader) {
    // Measured on the installation actually chosen, including one just created, so entries it
    // already has are not downloaded again.
    auto missing =
        mods::missing_lobby_entries(lobby->runtime.mods, services.shared_entries(installation));
    if (!missing.empty()) {
      std::vector<std::string> failures;
      try {
        auto installing =
            mods::install_lobby_mods(*coop, services.game_dir(installation), std::move(missing),
                                     services.download_limit(), services.sources);
        failures = co_await std::move(installing);
      } catch (const mods::LobbyModsError& failure) {
        throw LobbyError(failure.what());
      }
      // Single entries that failed come back as a list, while a failure of the whole step is
      // thrown. The list goes out as an event first, because the error carries just a key.
      // Throwing here also keeps an incomplete installation from being recorded in the lobby.
      if (!failures.empty()) {
        coop->emit_coop_event("lobby:mods_failed", failures);
        throw LobbyError("lobby.error.modsInstallFailed");
      }
    }
  }
  try {
    // Runs for lobbies of each kind, not just those whose mods were installed.
    nbt::set_lobby_server_entry(services.game_dir(installation), lobby->server_address,
                                lobby_server_label(lobby->runtime), services.relay_suffix);
  } catch (const nbt::Error& failure) {
    throw LobbyError(failure.what());
  }
  coop->with_lobby([&](std::optional<state::ActiveLobby>& current) {
    // Only the lobby this preparation was for learns its installation.
    if (!current || current->session_id != lobby->session_id) return;
    current->installation_id = installation.id;
    coop->emit_lobby_state(state::lobby_state_snapshot(*current));
  });
  co_return installation;
}

}  // namespace fernwick::coop::lobby
