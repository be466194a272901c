#include "coop/lobby/host_runtime.h"

namespace fernwick::coop::lobby {

std::string loader_type(settings::ModloaderType type) {
  switch (type) {
    case settings::ModloaderType::kForge: return "forge";
    case settings::ModloaderType::kNeoForge: return "neoforge";
    case settings::ModloaderType::kFabric: return "fabric";
    case settings::ModloaderType::kQuilt: return "quilt";
  }
  return "vanilla";
}

std::string installation_loader_type(const installations::registry::Installation& installation) {
  return installation.modloader ? loader_type(installation.modloader->type) : "vanilla";
}

std::optional<installations::registry::Modloader> modloader_of_runtime(
    const api::LobbyRuntime& runtime) {
  if (!runtime.loader) return std::nullopt;
  for (const auto& identity : settings::kLoaderIdentities) {
    if (loader_type(identity.type) == runtime.loader->type) {
      return installations::registry::Modloader{identity.type, runtime.loader->version};
    }
  }
  return std::nullopt;
}

api::LobbyRuntime host_runtime(const installations::registry::Installation& installation) {
  api::LobbyRuntime runtime;
  runtime.mc_version = installation.version;
  runtime.kind = "vanilla";
  if (installation.modloader) {
    runtime.kind = "loader";
    runtime.loader =
        api::LoaderRef{loader_type(installation.modloader->type), installation.modloader->version};
  }
  if (const auto& pack = installation.linked_modpack) {
    runtime.kind = "modpack";
    runtime.modpack = api::ModpackRef{pack->source, pack->project_id, pack->version_id, pack->name,
                                      pack->icon_url};
  }
  return runtime;
}

}  // namespace fernwick::coop::lobby
