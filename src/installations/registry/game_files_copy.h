#pragma once

#include <cstdint>
#include <filesystem>

namespace fernwick::installations::registry {

/// Copies the game files of one game directory into another: the folders mods, resourcepacks,
/// shaderpacks, saves (unless `skip_saves`) and config, then servers.dat, options.txt,
/// optionsshaders.txt and optionsof.txt when present. A file or folder that cannot be copied is
/// logged and counted, and the copy goes on; the answer is that count. Throws
/// InstallationError "Source and destination overlap: {} <-> {}" when one folder lies inside
/// the other, before anything is copied.
std::uint32_t copy_game_files(const std::filesystem::path& source,
                              const std::filesystem::path& target, bool skip_saves);

}  // namespace fernwick::installations::registry
