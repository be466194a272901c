// The process-wide stores and snapshots of the running launcher. Both are made once and never
// destroyed: reconciliations and sweeps run on detached threads that may still be at work
// while the process exits.
#include "cancellation/cancellation_registry.h"
#include "content/store/content_stores.h"
#include "content/store/installations_port.h"
#include "content/store/snapshots.h"
#include "util/file/data_dirs.h"

namespace fernwick::content::store {

ContentStores& content_stores() {
  static ContentStores& stores = *new ContentStores(util::file::data_dirs().data_dir);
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

}  // namespace fernwick::content::store
