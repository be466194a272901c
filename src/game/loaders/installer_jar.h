#pragma once

#include <filesystem>

#include "game/loaders/forge_installer.h"
#include "game/loaders/processor_run.h"

// The installers' access to jars on disk, through the archive layer: entries read with a size
// cap, and written only through its guarded extraction.
namespace fernwick::game::loaders {

/// Reads and extracts entries of the jar at `jar`. Blocking.
InstallerArchive open_installer_archive(const std::filesystem::path& jar);

/// The Main-Class of a jar's META-INF/MANIFEST.MF. Blocking.
MainClassReader jar_main_class_reader();

}  // namespace fernwick::game::loaders
