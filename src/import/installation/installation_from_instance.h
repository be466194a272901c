#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "import/installation/import_context.h"
#include "import/installation/instance_reader.h"
#include "installations/registry/installation.h"

namespace fernwick::import::installation {

/// An installation made from an instance, with the number of files that could not be brought
/// over.
struct ImportedInstallation {
  installations::registry::Installation installation;
  std::uint32_t missing = 0;
};

/// A step run once the game files are in the target, before the installation is stored.
using AfterImport =
    std::function<void(const installations::registry::Installation&, const ImportTarget&)>;

/// Makes the installation `record` of `instance`: its game files
/// (content through the store, worlds, config and settings files; moved instead of copied with
/// `move_files`), its extra mod files and `after` go into a hidden folder first,
/// which becomes the installation's folder only once complete, when the installation is stored
/// and announced. Any failure before that (an overlap of source and destination, a folder that
/// cannot be made, `after`) removes that folder and throws: an instance whose import
/// fails leaves no installation and no folder behind. With `require_complete`, a file that could
/// not be brought over fails it too ("{} file(s) could not be brought over").
ImportedInstallation create_installation_from_instance(
    const ImportContext& context, const installations::registry::Installation& record,
    const instance::ImportedInstance& instance, const AfterImport& after, bool move_files,
    bool require_complete = false);

}  // namespace fernwick::import::installation
