#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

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

/// How the files of one instance are brought over.
struct InstanceImportOptions {
  /// The instance's files are the import's own temporary copy: folders may be moved.
  bool move_files = false;
  /// A file that could not be brought over fails the import.
  bool require_complete = false;
  /// The other launcher's own folders: a symbolic link in the game folder is followed only into
  /// these or into the game folder itself; any other link is not followed and counts as a file
  /// not brought over.
  std::vector<std::filesystem::path> links_within;
};

/// Makes the installation `record` of `instance`, held first to the rules of a record the page
/// adds (`settle_values`): a value that breaks one is left out with a warning ("Not importing {}
/// of instance {}: {}"), and the rest comes over. Its game files
/// (content through the store, worlds, config and settings files; moved instead of copied with
/// `move_files`), its extra mod files and `after` go into a hidden folder first,
/// which becomes the installation's folder only once complete, when the installation is stored
/// and announced. Any failure before that (an overlap of source and destination, a folder that
/// cannot be made, `after`) removes that folder and what `after` made outside it, and throws:
/// an instance whose import fails leaves no installation and no files behind. With
/// `require_complete`, a file that could not be brought over fails it too ("{} file(s) could
/// not be brought over"), before `after` runs.
ImportedInstallation create_installation_from_instance(
    const ImportContext& context, const installations::registry::Installation& record,
    const instance::ImportedInstance& instance, const AfterImport& after,
    const InstanceImportOptions& options);

}  // namespace fernwick::import::installation
