#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coop/api/lobby_records.h"
#include "installations/registry/installation.h"

namespace fernwick::coop::lobby {

/// The lobby's kind of a mod loader.
api::LobbyLoaderKind loader_kind(settings::ModloaderType type);

/// The installation's loader as a lobby names it; vanilla without one.
api::LobbyLoaderKind installation_loader_kind(
    const installations::registry::Installation& installation);

/// The mod loader an installation needs for the runtime; none for a vanilla or absent loader.
std::optional<installations::registry::Modloader> modloader_of_runtime(
    const api::LobbyRuntime& runtime);

/// What the host reports when it opens a lobby for the installation: its game version, its
/// loader (vanilla without one), its linked modpack, and `mods` (its shareable content) only
/// for a loader installation without a modpack.
api::LocalRuntime build_host_runtime(const installations::registry::Installation& installation,
                                     std::vector<api::ModRef> mods);

/// What a joining player reports of the installation it brings: as the host's, with all of
/// `mods` whatever its loader or modpack.
api::LocalRuntime build_client_runtime(const installations::registry::Installation& installation,
                                       std::vector<api::ModRef> mods);

}  // namespace fernwick::coop::lobby
