#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "content/modpacks/pack_download.h"
#include "content/providers/store_download.h"
#include "store/snapshots.h"
#include "installations/registry/installation_service.h"

namespace fernwick::content::modpacks {

/// What the modpack operations use of the running launcher; tests give their own.
struct ModpackContext {
  installations::registry::InstallationService* installations = nullptr;
  providers::DownloadContext download;
  std::size_t concurrency = 1;
  OverrideLimits limits;
  std::filesystem::path staging_root;  ///< the data directory's "staging"
  store::Snapshots* snapshots = nullptr;
  std::function<bool()> create_snapshots;  ///< the setting, read when a transaction needs it
};

/// The installations service, the process's downloads, stores, snapshots and settings.
ModpackContext process_modpack_context();

}  // namespace fernwick::content::modpacks
