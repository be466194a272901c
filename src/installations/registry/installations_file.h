#pragma once

#include <filesystem>

#include "installations/registry/installation_configuration.h"

namespace fernwick::installations::registry {

class InstallationService;

/// Loads installations.json at `path` by the settings files' rule. A missing file takes the
/// service's default list, whose installation folder is prepared and which is written at once;
/// an unreadable one is reported and kept (moved aside at the next save) and the default list
/// is used without writing. While no game release is known there is no default list: the list
/// starts empty, nothing is written, and `lacks_default` (when given) is set, so that the list
/// can be built once a release is known. A loaded record loses what settle_loaded_values
/// leaves out, each with the warning "Not loading {field} of installation {id}: {why}"; the
/// file keeps it until the list is next saved.
InstallationConfiguration load_installations_config(const std::filesystem::path& path,
                                                    const InstallationService& service,
                                                    bool* lacks_default = nullptr);

/// Writes installations.json through a temporary file; a failure is logged, not thrown.
void save_installations_config(const std::filesystem::path& path,
                               const InstallationConfiguration& config);

}  // namespace fernwick::installations::registry
