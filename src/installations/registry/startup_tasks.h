#pragma once

#include <filesystem>

namespace fernwick::installations::registry {

/// The start-up step that loads installations.json at `file` into INSTALLATION_SERVICE and marks
/// the stage `installations_loaded`. Logs and does nothing while the service is not built.
void load_installations_at_start(const std::filesystem::path& file);

/// The start-up work that writes the built-in icons into the icons folder of the settings when
/// it is missing; a failure is logged as the warning "Failed to load installation icons: {}".
/// Blocking. The start-up step that waits for it marks the stage `icons_loaded`.
void write_default_icons_at_start();

}  // namespace fernwick::installations::registry
