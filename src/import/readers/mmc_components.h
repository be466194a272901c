#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "import/installation/instance_reader.h"
#include "installations/registry/link_bounds.h"
#include "serde/value.h"

namespace fernwick::import::readers {

/// For each component of the installation, the manifest made of the instance's
/// patches/<uid>.json (a link followed only into the target's `links_within` or the instance
/// folder), written as the installation's own (versions::component_manifest_in its
/// game folder), so that two imports of one uid never share or overwrite each other's. Local
/// libraries the patch names are copied from the instance's "libraries" folder into the launch
/// folder's, never over a library already there; what is made there is noted in the target's
/// `made_outside`. Every failure is a warning; nothing stops the import.
void write_component_manifests(const installations::registry::Installation& installation,
                               const std::filesystem::path& instance_folder,
                               const installation::ImportTarget& target);

/// One library entry of a patch as the manifest carries it, or nothing when it must be left
/// out: a local library ("MMC-hint": "local") whose coordinate part is not a plain name, or a
/// library path (given or taken from its URL) that would leave the libraries folder. A local
/// library is copied into `libraries_dir` unless a file is there already (that folder is shared
/// by every installation), and only from inside `bounds`; the files and folders made are
/// appended to `made` when given.
std::optional<serde::Value> import_mmc_library(const serde::Value& entry,
                                               const std::filesystem::path& instance_folder,
                                               const std::filesystem::path& libraries_dir,
                                               const installations::registry::LinkBounds& bounds,
                                               std::vector<std::filesystem::path>* made = nullptr);

}  // namespace fernwick::import::readers
