/*
 * Gathers the process-wide services and settings into the context that the modpack operations
 * take. The installations and snapshots are pointers to shared objects that the context does not
 * own.
 */
#include "content/modpacks/modpack_context.h"

#include "content/providers/content_folders.h"
#include "settings/common_config.h"
#include "util/file/data_dirs.h"

namespace fernwick::content::modpacks {

// limits is not named, so it keeps the defaults of OverrideLimits.
ModpackContext process_modpack_context() {
  return {.installations = &installations::registry::INSTALLATION_SERVICE.get(),
          .download = providers::process_download_context(),
          .concurrency = providers::content_download_concurrency(),
          .staging_root = util::file::data_dirs().data_dir / "staging",
          .snapshots = &store::snapshots(),
          .create_snapshots = [] {
            return settings::COMMON_CONFIG->with(
                [](const settings::CommonConfiguration& c) { return c.create_snapshots; });
          }};
}

}  // namespace fernwick::content::modpacks
