#pragma once

#include <filesystem>

namespace fernwick::game::versions {

/// The version-list cache folder: the default game folder of the current settings joined with
/// "versions" (takes the settings lock briefly; creates nothing).
std::filesystem::path version_lists_dir();

/// Tells the page that new version lists were published (`versions:updated`, payload true). Before
/// the main window exists this only logs a warning: the page reads the lists with its next command.
void announce_versions_updated();

}  // namespace fernwick::game::versions
