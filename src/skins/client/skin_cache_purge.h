#pragma once

#include <optional>
#include <string>

namespace fernwick::skins::client {

/// Forgets a player's cached images after their skin or cape changed: with a name, its entry
/// in the lookup cache; then every file whose name begins with the uuid and "_" in the head
/// and texture caches. Failures are ignored.
void purge_player_skin_cache(const std::string& uuid, const std::optional<std::string>& name);

}  // namespace fernwick::skins::client
