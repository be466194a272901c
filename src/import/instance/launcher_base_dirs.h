#pragma once

#include <filesystem>
#include <vector>

namespace fernwick::import::instance {

/// The folders below which other launchers keep their data on this system, in search order,
/// each once: the roaming data folder of the platform layer (the home folder on Linux),
/// $XDG_DATA_HOME when set, ~/.local/share, ~/.var/app (Flatpak applications), the home folder,
/// then $XDG_CONFIG_HOME when set and ~/.config (Electron and Tauri applications keep their
/// data there on Linux). Read afresh on every call (tests point HOME elsewhere).
std::vector<std::filesystem::path> launcher_base_dirs();

}  // namespace fernwick::import::instance
