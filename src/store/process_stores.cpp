// The process-wide stores and snapshots of the running launcher. Both are made once and never
// destroyed: reconciliations and sweeps run on detached threads that may still be at work
// while the process exits. The default store follows the default installations folder the
// settings name when the stores are first used; a later change of that setting applies from
// the next start.
#include "cancellation/cancellation_registry.h"
#include "store/content_stores.h"
#include "store/installations_port.h"
#include "store/snapshots.h"
#include "settings/common_config.h"
#include "settings/game_dirs.h"
#include "util/file/data_dirs.h"

namespace fernwick::store {

namespace {

// The default installations folder of the settings at the first use; a configured folder that
// cannot be used leaves the one they default to.
std::optional<std::filesystem::path> configured_installations_dir() {
  try {
    return settings::COMMON_CONFIG.get().with([](const settings::CommonConfiguration& config) {
      return settings::default_installations_dir(config);
    });
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

ContentStores& content_stores() {
  static ContentStores& stores =
      *new ContentStores(util::file::data_dirs().data_dir, configured_installations_dir());
  static const bool connected = [] {
    stores.set_game_dirs_source([]() -> std::optional<std::vector<std::filesystem::path>> {
      const auto places = installations_port()->list();
      if (!places) return std::nullopt;
      std::vector<std::filesystem::path> dirs;
      for (const auto& place : *places) dirs.push_back(place.game_dir);
      return dirs;
    });
    return true;
  }();
  (void)connected;
  return stores;
}

Snapshots& snapshots() {
  static Snapshots& snapshots =
      *new Snapshots(content_stores(), [] { return cancellation::has_active_operations(); });
  return snapshots;
}

}  // namespace fernwick::store

namespace fernwick::store {

void finish_interrupted_restores() {
  const auto port = installations_port();
  const auto installations = port->list();
  if (!installations) return;
  snapshots().finish_interrupted_restores(*installations, [&](const Snapshot& manifest) {
    port->apply_snapshot(manifest.installation_id, manifest);
  });
}

}  // namespace fernwick::store
