#include "coop/lobby/host_runtime.h"

namespace fernwick::coop::lobby {
namespace {

std::string loader_type(settings::ModloaderType type) {
  switch (type) {
    case settings::ModloaderType::kForge: return "forge";
    case settings::ModloaderType::kNeoForge: return "neoforge";
    case settings::ModloaderType::kFabric: return "fabric";
    case settings::ModloaderType::kQuilt: return "quilt";
  }
  return "vanilla";
}

}  // namespace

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
