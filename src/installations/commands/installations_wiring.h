#pragma once

#include "config/storage_info.h"
#include "installations/registry/installation_context.h"

namespace fernwick::installations::commands {

/// The installations' view of the running launcher: folders from the current settings, events
/// through the main window (dropped silently while it is not there), installations.json in the
/// data directory.
registry::InstallationContext launcher_installation_context();

/// The installations as the storage report measures them; none before the list is loaded.
config::InstallationsSource installations_storage_source();

/// The start-up step: loads installations.json into the service, then writes the built-in icons
/// (a failure is logged as "Failed to load installation icons: {}"), marking both stages.
void load_installations_step();

}  // namespace fernwick::installations::commands
