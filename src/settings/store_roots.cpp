/*
 * Loads, saves and updates the registry of store folders, with one process-wide mutex around each
 * operation. The overloads without a path pass the data directory's file to the ones that take it.
 */
#include "settings/store_roots.h"

#include <mutex>

#include "settings/record_file.h"
#include "util/file/data_dirs.h"

namespace fernwick::settings {
namespace fs = std::filesystem;
namespace {

// Every load-change-save of the registry runs under this lock.
std::recursive_mutex& registry_mutex() {
  // Recursive because update_store_roots holds it while load_store_roots and save_store_roots lock
  // it again; a plain mutex would deadlock.
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

StoreRegistry load_store_roots(const fs::path& path) {
  std::lock_guard lock(registry_mutex());
  return load_record_file<StoreRegistry>(path, [] { return StoreRegistry{}; });
}

void save_store_roots(const fs::path& path, const StoreRegistry& registry) {
  std::lock_guard lock(registry_mutex());
  write_record_file(path, registry);
}

void update_store_roots(const fs::path& path, const std::function<bool(StoreRegistry&)>& change) {
  std::lock_guard lock(registry_mutex());
  StoreRegistry registry = load_store_roots(path);
  // If change returns false or throws, its edits are dropped with this local copy.
  if (change(registry)) save_store_roots(path, registry);
}

StoreRegistry load_store_roots() { return load_store_roots(store_roots_file_path()); }
void save_store_roots(const StoreRegistry& registry) {
  save_store_roots(store_roots_file_path(), registry);
}
void update_store_roots(const std::function<bool(StoreRegistry&)>& change) {
  update_store_roots(store_roots_file_path(), change);
}

}  // namespace fernwick::settings
