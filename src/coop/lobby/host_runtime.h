#pragma once

#include "coop/api/lobby_records.h"
#include "installations/registry/installation.h"

namespace fernwick::coop::lobby {

/// What a lobby of this installation runs: its linked modpack, else its mod loader, else the
/// plain game. The installation's own content is not listed.
api::LobbyRuntime host_runtime(const installations::registry::Installation& installation);

}  // namespace fernwick::coop::lobby
