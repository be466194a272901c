#pragma once

#include <optional>
#include <string>

#include "coop/api/lobby_records.h"
#include "installations/registry/installation.h"

namespace fernwick::coop::lobby {

/// The lobby's name of a mod loader: "forge", "neoforge", "fabric" or "quilt".
std::string loader_type(settings::ModloaderType type);

/// The installation's loader as a lobby names it; "vanilla" without one.
std::string installation_loader_type(const installations::registry::Installation& installation);

/// The mod loader an installation needs for the runtime; none for a vanilla or unknown loader.
std::optional<installations::registry::Modloader> modloader_of_runtime(
    const api::LobbyRuntime& runtime);

/// What a lobby of this installation runs: its linked modpack, else its mod loader, else the
/// plain game. The installation's own content is not listed.
api::LobbyRuntime host_runtime(const installations::registry::Installation& installation);

}  // namespace fernwick::coop::lobby
