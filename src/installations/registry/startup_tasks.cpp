/*
 * Start-up steps that fill the installation service from its file, sweep away half-finished copy
 * and removal folders, and write the built-in icons. Each looks up INSTALLATION_SERVICE itself;
 * without a service, loading logs an error and the other two do nothing. The sweep and the icon
 * step take their folder from a callback in the service's context and are skipped when that
 * callback is not set.
 */
#include "installations/registry/startup_tasks.h"

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/hidden_folders.h"
#include "installations/registry/icon_folder.h"
#include "installations/registry/installation_service.h"
#include "installations/registry/installations_file.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::installations::registry {

using startup_timing::StartupStage;

void load_installations_at_start(const std::filesystem::path& file) {
  InstallationService* service = INSTALLATION_SERVICE.try_get();
  if (service == nullptr) {
    log::logger("").error("{}", INSTALLATION_SERVICE.empty_text());
    return;
  }
  bool lacks_default = false;
  InstallationConfiguration loaded = load_installations_config(file, *service, &lacks_default);
  service->load(std::move(loaded), lacks_default);
  // Version lists published while the file was read are not announced again.
  service->build_missing_default();
  // The early return above leaves this stage unmarked.
  startup_timing::mark_stage(StartupStage::kInstallationsLoaded);
}

void remove_copy_and_removal_leftovers(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the loop body never runs; an error while advancing
  // ends the listing the same way.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!left_by_another_run(name)) continue;
    std::error_code kind;
    // is_directory follows links, so the link test is needed to pass over a link that points to a
    // folder.
    if (it->is_symlink(kind) || !it->is_directory(kind)) continue;
    std::error_code removed;
    std::filesystem::remove_all(it->path(), removed);
    if (removed) {
      log::logger("installation")
          .warn("Failed to remove {}, left by a copy or removal that was cut short: {}",
                it->path().string(), removed.message());
    } else {
      log::logger("installation")
          .info("Removed {}, left by a copy or removal that was cut short", it->path().string());
    }
  }
}

void remove_leftovers_at_start() {
  InstallationService* service = INSTALLATION_SERVICE.try_get();
  if (service != nullptr && service->context().installations_dir) {
    remove_copy_and_removal_leftovers(service->context().installations_dir());
  }
}

void write_default_icons_at_start() {
  InstallationService* service = INSTALLATION_SERVICE.try_get();
  if (service != nullptr && service->context().icons_dir) {
    try {
      write_default_icons(service->context().icons_dir());
    } catch (const Error& e) {
      log::logger("").warn("Failed to load installation icons: {}", e.what());
    }
  }
}

}  // namespace fernwick::installations::registry
