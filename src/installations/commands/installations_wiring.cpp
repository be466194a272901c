/*
 * Connects the installation registry to the running launcher. One function fills the registry's
 * context with hooks for folders, events and saving; another offers the loaded list to the storage
 * report; the last is the start-up step that loads the list and writes the icons. The hooks and
 * the report look up settings, window and service when called, so they can be created before those
 * are ready.
 */
#include "installations/commands/installations_wiring.h"

#include <spdlog/spdlog.h>

#include "api/config/settings_file.h"
#include "config/common_config.h"
#include "config/game_dirs.h"
#include "core/log.h"
#include "installations/registry/icon_folder.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "installations/registry/installations_file.h"
#include "main/events/main_window.h"
#include "serde/value.h"
#include "serde/json.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::installations::commands {
namespace fs = std::filesystem;

registry::InstallationContext launcher_installation_context() {
  registry::InstallationContext context;
  // The folder hooks read the settings on each call, so a changed setting applies without building
  // a new context.
  context.installations_dir = [] {
    return config::COMMON_CONFIG->with(
        [](const config::CommonConfiguration& c) { return config::default_installations_dir(c); });
  };
  context.default_game_dir = [] {
    return config::COMMON_CONFIG->with(
        [](const config::CommonConfiguration& c) { return config::default_game_dir(c); });
  };
  context.icons_dir = [] {
    return config::COMMON_CONFIG->with(
        [](const config::CommonConfiguration& c) { return config::icons_dir(c); });
  };
  context.emit = [](std::string_view event, const std::string& payload) {
    if (auto* window = events::MAIN_WINDOW.try_get()) (*window)->emit(event, payload);
  };
  // Uses the same path function as the loading step below, so what is saved here is what the next
  // start reads.
  context.save = [](const registry::InstallationConfiguration& config) {
    registry::save_installations_config(api::config::installations_file_path(), config);
  };
  return context;
}

config::InstallationsSource installations_storage_source() {
  return []() -> std::optional<std::vector<config::InstallationFolders>> {
    auto* service = registry::INSTALLATION_SERVICE.try_get();
    // No value means the list is not available yet; a loaded list without installations gives an
    // empty vector instead.
    if (service == nullptr) return std::nullopt;
    const auto snapshot = service->snapshot();
    if (!snapshot) return std::nullopt;
    std::vector<config::InstallationFolders> folders;
    // Walks the snapshot taken above, so the report describes one state of the list.
    for (const registry::Installation& installation : snapshot->installations) {
      folders.push_back({installation.id, installation.name,
                         installation.icon ? serde::to_value(*installation.icon) : serde::Value(),
                         installation.version,
                         registry::installation_game_dir(installation, service->context()),
                         registry::installation_launch_dir(installation, service->context())});
    }
    return folders;
  };
}

void load_installations_step() {
  auto* built = registry::INSTALLATION_SERVICE.try_get();
  // Without a service the step logs and ends, and neither stage is marked.
  if (built == nullptr) {
    log::logger("").error("{}", registry::INSTALLATION_SERVICE.empty_text());
    return;
  }
  auto& service = *built;
  service.load(
      registry::load_installations_config(api::config::installations_file_path(), service));
  startup_timing::mark_stage(startup_timing::StartupStage::kInstallationsLoaded);
  try {
    // Needs the icons_dir hook to be set, since it is called without a check.
    registry::write_default_icons(service.context().icons_dir());
  } catch (const Error& e) {
    log::logger("").warn("Failed to load installation icons: {}", e.what());
  }
  // Reached after a caught icon error as well, so this stage means the attempt is over, not that
  // it succeeded.
  startup_timing::mark_stage(startup_timing::StartupStage::kIconsLoaded);
}

}  // namespace fernwick::installations::commands
