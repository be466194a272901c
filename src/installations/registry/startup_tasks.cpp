#include "installations/registry/startup_tasks.h"

#include <spdlog/spdlog.h>

#include "core/log.h"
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
  service->load(load_installations_config(file, *service));
  startup_timing::mark_stage(StartupStage::kInstallationsLoaded);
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
