/*
 * Translates between local installations and the runtimes that lobbies exchange. One direction
 * describes an installation as a LocalRuntime for hosting or joining; the other turns a lobby's
 * loader into an installation's modloader. Both rely on loader_kind as the single mapping of
 * loader types.
 */
#include "coop/lobby/host_runtime.h"

namespace fernwick::coop::lobby {

using api::LobbyLoaderKind;

LobbyLoaderKind loader_kind(settings::ModloaderType type) {
  switch (type) {
    case settings::ModloaderType::kForge: return LobbyLoaderKind::kForge;
    case settings::ModloaderType::kNeoForge: return LobbyLoaderKind::kNeoForge;
    case settings::ModloaderType::kFabric: return LobbyLoaderKind::kFabric;
    case settings::ModloaderType::kQuilt: return LobbyLoaderKind::kQuilt;
  }
  // Reached only by a value outside the four cases, so a loader type added later counts as vanilla
  // until it gets a case.
  return LobbyLoaderKind::kVanilla;
}

LobbyLoaderKind installation_loader_kind(
    const installations::registry::Installation& installation) {
  return installation.modloader ? loader_kind(installation.modloader->type)
                                : LobbyLoaderKind::kVanilla;
}

// Reverses loader_kind by trying each known identity, so no second table can drift apart. None
// when the lobby has no loader or no identity matches.
std::optional<installations::registry::Modloader> modloader_of_runtime(
    const api::LobbyRuntime& runtime) {
  if (!runtime.loader) return std::nullopt;
  for (const auto& identity : settings::kLoaderIdentities) {
    if (loader_kind(identity.type) == runtime.loader->type) {
      return installations::registry::Modloader{identity.type, runtime.loader->version};
    }
  }
  return std::nullopt;
}

api::LocalRuntime build_client_runtime(const installations::registry::Installation& installation,
                                       std::vector<api::ModRef> mods) {
  api::LocalRuntime runtime;
  runtime.mc_version = installation.version;
  // Always set, even without a modloader, so vanilla is stated outright.
  runtime.loader =
      api::LoaderRef{installation_loader_kind(installation),
                     installation.modloader ? installation.modloader->version : std::nullopt};
  if (const auto& pack = installation.linked_modpack) {
    runtime.modpack = api::ModpackRef{pack->source, pack->project_id, pack->version_id, pack->name,
                                      pack->icon_url};
  }
  runtime.mods = std::move(mods);
  return runtime;
}

// For example, three mods on a Fabric installation are kept, but with a linked modpack the list
// goes out empty.
api::LocalRuntime build_host_runtime(const installations::registry::Installation& installation,
                                     std::vector<api::ModRef> mods) {
  // A plain installation shares nothing, a modpack installation its modpack.
  if (!installation.modloader || installation.linked_modpack) mods.clear();
  return build_client_runtime(installation, std::move(mods));
}

}  // namespace fernwick::coop::lobby
