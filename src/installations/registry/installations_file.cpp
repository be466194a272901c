/*
 * Turns installations.json into the list in memory and back. A load passes through three stages:
 * the settings loader gets a list from the text or from the default maker, the records are then
 * held to the load rules, and folders are made last, only if the default maker ran. The save
 * function is also what the load uses to store a fresh default list.
 */
#include "installations/registry/installations_file.h"

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_log.h"
#include "installations/registry/installation_service.h"
#include "installations/registry/record_rules.h"
#include "settings/record_file.h"

namespace fernwick::installations::registry {

InstallationConfiguration load_installations_config(const std::filesystem::path& path,
                                                    const InstallationService& service,
                                                    bool* lacks_default) {
  // Both routes to the default list, through the text reader and through the loader itself, set
  // this flag, so either one leads to the folder step at the end.
  bool used_default = false;
  const auto make_default = [&] {
    used_default = true;
    auto made = service.default_config();
    // The flag is raised here but not cleared on success, so the caller must pass it in as false.
    if (!made && lacks_default != nullptr) *lacks_default = true;
    return made.value_or(InstallationConfiguration{});
  };
  InstallationConfiguration config = settings::load_settings_file(
      path,
      [&](std::string_view text) {
        return read_installations_file(text, [&] { return make_default(); });
      },
      make_default,
      [&](const InstallationConfiguration& fresh) {
        // An empty list stays unwritten, so a missing file is still missing at the next load,
        // which then asks for the default list again.
        if (!fresh.installations.empty()) save_installations_config(path, fresh);
      });
  for (Installation& installation : config.installations) {
    for (const BrokenValue& broken : settle_loaded_values(installation)) {
      installation_log().warn("Not loading {} of installation {}: {}", broken.field,
                              installation.id, broken.why);
    }
  }
  if (used_default) {
    for (const Installation& installation : config.installations) {
      // The try sits inside the loop: one folder that fails leaves the others to be made and the
      // list to be returned.
      try {
        create_installation_files(installation, service.context());
      } catch (const Error& e) {
        log::logger("installation").error("Failed to create installation files: {}", e.what());
      }
    }
  }
  return config;
}

void save_installations_config(const std::filesystem::path& path,
                               const InstallationConfiguration& config) {
  settings::save_record_file(path, config);
}

}  // namespace fernwick::installations::registry
