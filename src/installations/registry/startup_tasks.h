#pragma once

#include <filesystem>

namespace fernwick::installations::registry {

/// The start-up step that loads installations.json at `file` into INSTALLATION_SERVICE and marks
/// the stage `installations_loaded`. Logs and does nothing while the service is not built.
void load_installations_at_start(const std::filesystem::path& file);

/// Removes the hidden folders that a copy (".copy-…") or a removal (".removing-…") of an
/// installation leaves in `folder` (the installations folder) when the launcher is killed
/// half-way. Those this run made are passed over: a copy, import or pack install started while
/// this runs keeps its staging folder. Nothing else there is touched. Blocking; failures are
/// logged.
void remove_copy_and_removal_leftovers(const std::filesystem::path& folder);
/// The same on the installations folder of INSTALLATION_SERVICE (nothing while it is not built).
void remove_leftovers_at_start();

/// The start-up work that writes the built-in icons into the icons folder of the settings when
/// it is missing; a failure is logged as the warning "Failed to load installation icons: {}".
/// Blocking. The start-up step that waits for it marks the stage `icons_loaded`.
void write_default_icons_at_start();

}  // namespace fernwick::installations::registry
