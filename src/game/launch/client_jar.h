#pragma once

#include <filesystem>
#include <optional>

#include "game/launch/launch_copies.h"

namespace fernwick::game::launch {

/// The client jar a launch puts on the class path: for Forge on a game version up to 1.5.2 or a
/// snapshot, the loader's own jar versions/<loader id>/<loader id>.jar (old Forge was laid into
/// the client jar); otherwise versions/<game>/<game>.jar. When the chosen jar is missing, such an
/// old version takes the game's own jar instead and logs "Forge own-jar not found, falling back
/// to vanilla jar". Nothing when no jar is there.
std::optional<std::filesystem::path> client_jar_of(const LaunchInstallation& installation,
                                                   const std::filesystem::path& versions_dir);

}  // namespace fernwick::game::launch
