/*
 * Manages the set of resource stores, one default root plus those listed in a registry file, and
 * routes files and maintenance to them. store_for_dir picks a store on the same file system as a
 * content folder, as hard links cannot cross devices, and registers a new one if needed. Most
 * operations begin with prune_registry, which yields the current roots, and open, which caches
 * Store objects. mutex_ guards that cache and the game directory source, so it must be released
 * before calling anything that opens stores.
 */
#include "store/content_stores.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/atomic_file.h"
#include "platform/file_moves.h"
#include "platform/file_read.h"
#include "settings/store_roots.h"
#include "store/file_facts.h"
#include "store/store_error.h"
#include "store/store_log.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

/// The nearest part of `path` that exists, so the device of a folder yet to be made is known.
std::optional<std::uint64_t> device_of_nearest(fs::path path) {
  path = fs::absolute(path).lexically_normal();
  while (true) {
    if (auto device = platform::device_of(path)) return device;
    // The file-system root has no relative part and would be its own parent, so the climb stops
    // here. For /data/a/b it tries /data/a/b, /data/a, /data and /.
    if (!path.has_relative_path()) return std::nullopt;
    path = path.parent_path();
  }
}

}  // namespace

// The later paths read the member data_dir_, since the parameter has been moved from. An
// installations_dir of /games gives the default root /games/.store. Until a source is set, the
// game directories are nullopt, meaning unknown, which the sweeps treat differently from an empty
// list.
ContentStores::ContentStores(fs::path data_dir, std::optional<fs::path> installations_dir)
    : data_dir_(std::move(data_dir)),
      default_root_(installations_dir.value_or(data_dir_ / "installations") / ".store"),
      registry_path_(data_dir_ / "store-roots.json"),
      game_dirs_([] { return std::nullopt; }) {}

void ContentStores::set_game_dirs_source(GameDirsSource source) {
  std::lock_guard lock(mutex_);
  game_dirs_ = std::move(source);
}

std::vector<fs::path> ContentStores::prune_registry() {
  // Entered before the registry is read, so the default root is returned even when the update
  // fails, and comes first in each search.
  std::vector<fs::path> roots{default_root_};
  try {
    settings::update_store_roots(registry_path_, [&](settings::StoreRegistry& registry) {
      const auto before = registry.roots.size();
      std::erase_if(registry.roots, [&](const fs::path& root) {
        std::error_code ec;
        if (fs::is_directory(root, ec)) return false;
        store_log().info("Dropping resource store {}: the directory is gone", root.string());
        return true;
      });
      for (const auto& root : registry.roots) {
        // Skips repeats: with default D, a registry of A, D, A yields D, A.
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
      }
      // Tells the updater whether the list changed; only dropped roots count.
      return registry.roots.size() != before;
    });
  } catch (const Error& e) {
    store_log().error("Failed to prune the resource store registry: {}", e.what());
  }
  return roots;
}

std::shared_ptr<Store> ContentStores::open(const fs::path& root) {
  // Held across the whole open, so two threads cannot create two Store objects for one root.
  std::lock_guard lock(mutex_);
  if (auto it = opened_.find(root); it != opened_.end()) return it->second;
  try {
    auto store = Store::open(root, snapshots_root());
    // Only successes are cached. A root that failed is tried again on the next call.
    if (store) opened_.emplace(root, store);
    return store;
  } catch (const StoreError& e) {
    store_log().warn("Failed to open resource store {}: {}", root.string(), e.what());
    return nullptr;
  }
}

std::vector<std::shared_ptr<Store>> ContentStores::open_all() {
  std::vector<std::shared_ptr<Store>> stores;
  for (const auto& root : prune_registry()) {
    if (auto store = open(root)) stores.push_back(std::move(store));
  }
  return stores;
}

std::shared_ptr<Store> ContentStores::store_for_dir(const fs::path& folder) {
  const auto device = device_of_nearest(folder);
  if (!device) return nullptr;
  std::error_code ec;
  // Created first because a missing default root has no device to compare. An error here is not
  // fatal: the search goes on to the other roots.
  fs::create_directories(default_root_, ec);
  for (const auto& root : prune_registry()) {
    // The first root on the device wins, the default one before registered ones. If it cannot be
    // opened the result is null, with no further root tried.
    if (platform::device_of(root) == device) return open(root);
  }
  // A file system no store serves yet: a store beside the game directories there (the folder
  // that holds the game directory), registered so every later run finds it.
  const auto absolute = fs::absolute(folder).lexically_normal();
  const auto game_dir = absolute.parent_path();
  // For /mnt/games/pack/mods the game directory is /mnt/games/pack and the store becomes
  // /mnt/games/.fernwick-store. A game directory at the file-system root is its own holder.
  const auto holder = game_dir.has_relative_path() ? game_dir.parent_path() : game_dir;
  const auto root = holder / ".fernwick-store";
  fs::create_directories(root, ec);
  // The holder can lie on another device, for example when the game directory is itself a mount
  // point; links from there would fail, so no store is offered.
  if (ec || platform::device_of(root) != device) return nullptr;
  try {
    settings::update_store_roots(registry_path_, [&](settings::StoreRegistry& registry) {
      // Looked up inside the update, because the list may have changed since prune_registry read
      // it.
      if (std::find(registry.roots.begin(), registry.roots.end(), root) != registry.roots.end()) {
        return false;
      }
      registry.roots.push_back(root);
      return true;
    });
  } catch (const Error& e) {
    // A failed registration is only logged; the store is still opened and returned for this call.
    store_log().warn("Failed to register resource store {}: {}", root.string(), e.what());
  }
  return open(root);
}

std::optional<fs::path> ContentStores::find_blob_in_any_store(Domain domain,
                                                              std::string_view sha1) {
  // Checked before the text becomes part of a path.
  if (!is_sha1_text(sha1)) return std::nullopt;
  for (const auto& root : prune_registry()) {
    // Blobs are spread over folders named by the first two digits: a hash starting "ab12" lies in
    // ab under the domain folder. The lookup needs only the roots, so no store is opened.
    auto path = root / domain_folder(domain) / sha1.substr(0, 2) / sha1;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
  }
  return std::nullopt;
}

// Puts source at destination, as a blob placed from a store when a domain is given and the folder
// can take links, else as a plain copy. An error from the store is passed on and does not fall
// back to copying.
void ContentStores::ingest(const fs::path& source, const fs::path& destination,
                           std::optional<Domain> domain) {
  const auto parent = destination.parent_path();
  if (parent.empty()) throw StoreError("destination has no parent");
  std::error_code ec;
  // Only a regular file has an end to read to: a device such as /dev/zero never ends.
  if (platform::is_there_but_not_a_file(source))
    throw StoreError(fmt::format("Failed to read {}: not a regular file", source.string()));
  fs::create_directories(parent, ec);
  if (ec) throw StoreError(fmt::format("Failed to create {}: {}", parent.string(), ec.message()));
  if (domain) {
    if (auto store = store_for_dir(parent); store && store->can_link_into(parent)) {
      const auto sha1 = store->take_copy(*domain, source);
      store->place_blob(*domain, sha1, destination);
      return;
    }
  }
  // The copy takes the destination's place only once it is whole, so a source that cannot be
  // read (or is the destination itself) leaves the file there as it was.
  const auto temporary = platform::temporary_path_beside(destination);
  if (fs::copy_file(source, temporary, ec) && !ec) fs::rename(temporary, destination, ec);
  if (ec) {
    // A separate code, so the cleanup cannot overwrite the cause reported below.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw StoreError(ec.message());
  }
}

void ContentStores::reconcile_content_dir(const fs::path& folder) {
  // Folders that belong to no domain are ignored before any store is looked up or created.
  if (!domain_of_folder(folder)) return;
  auto store = store_for_dir(folder);
  if (!store) return;
  // On the blocking pool and counted in flight, so that a runtime which stops waits for it
  // instead of the process ending under it.
  blocking_pool().post([store = std::move(store), folder,
                        in_flight = std::make_shared<fernwick::detail::BlockingInFlight>()] {
    store->reconcile(folder);
  });
}

std::vector<fs::path> ContentStores::served_by(const fs::path& root,
                                               const std::vector<fs::path>& game_dirs) {
  std::vector<fs::path> served;
  for (const auto& game_dir : game_dirs) {
    for (const Domain domain : kAllDomains) {
      auto folder = game_dir / domain_folder(domain);
      // Uses the same choice as ingest, so a store is swept against the folders whose files it
      // would supply. The lookup can itself create a store for a device that has none.
      if (auto store = store_for_dir(folder); store && store->root() == root) {
        served.push_back(std::move(folder));
      }
    }
  }
  return served;
}

// Strict form of the sweep: an unknown game list or a StoreError from any store ends the call, and
// the totals so far are lost. sweep_all_stores logs and goes on instead.
PruneReport ContentStores::sweep_every_store(bool operations_active) {
  // The lambda limits the lock to reading the source; open_all below takes the same mutex.
  const auto game_dirs = [&] {
    std::lock_guard lock(mutex_);
    return game_dirs_();
  }();
  // An unknown list must not pass for an empty one, or the stores would be swept as if no game
  // directory used them.
  if (!game_dirs) throw StoreError("the installations list is not loaded");
  PruneReport total;
  for (const auto& store : open_all()) {
    const auto report = store->sweep(operations_active, served_by(store->root(), *game_dirs));
    total.reaped += report.reaped;
    total.reclaimed_bytes += report.reclaimed_bytes;
    total.uris_pruned += report.uris_pruned;
  }
  return total;
}

void ContentStores::sweep_all_stores(bool operations_active) {
  const auto game_dirs = [&] {
    std::lock_guard lock(mutex_);
    return game_dirs_();
  }();
  for (const auto& store : open_all()) {
    try {
      // Thrown inside the loop so that the handler below logs a skip for each store by name.
      if (!game_dirs) throw StoreError("the installations list is not loaded");
      store->sweep(operations_active, served_by(store->root(), *game_dirs));
    } catch (const StoreError& e) {
      store_log().warn("Skipped resource store sweep at {}: {}", store->root().string(), e.what());
    }
  }
}

void ContentStores::unpin_everywhere(const std::string& key) {
  // Stores that cannot be opened are passed over, so their pins stay.
  for (const auto& store : open_all()) store->unpin(key);
}

void ContentStores::unpin_prefix_everywhere(const std::string& prefix) {
  for (const auto& store : open_all()) store->unpin_prefix(prefix);
}

void ContentStores::forget_game_dir(const fs::path& game_dir) {
  for (const auto& store : open_all()) {
    // Told to each opened store, not only the one now chosen for the directory, since an earlier
    // choice may have been another.
    for (const Domain domain : kAllDomains) store->forget_dir(game_dir / domain_folder(domain));
  }
}

StoreStats ContentStores::stats() {
  const auto stores = open_all();
  // No store at all is an error, so that it is not shown as a usage of zero.
  if (stores.empty()) {
    throw StoreError(fmt::format("Store {} is unavailable", default_root_.string()));
  }
  StoreStats stats;
  for (const auto& store : stores) {
    const auto footprint = store->footprint();
    stats.physical_bytes += footprint.physical_bytes;
    stats.logical_bytes += footprint.logical_bytes;
    stats.file_count += footprint.file_count;
    ++stats.store_count;
  }
  // Hard links make the logical size at least the physical one; stamps of files that were
  // since replaced can make it smaller, and the saving then counts as none.
  stats.reclaimed_bytes =
      stats.logical_bytes > stats.physical_bytes ? stats.logical_bytes - stats.physical_bytes : 0;
  const auto game_dirs = [&] {
    std::lock_guard lock(mutex_);
    return game_dirs_();
  }();
  // Unlike the sweeps, an unknown list is taken as empty here, so the count is then 0 and the
  // sizes are still reported.
  for (const auto& game_dir : game_dirs.value_or(std::vector<fs::path>{})) {
    const bool unlinkable = std::ranges::any_of(kAllDomains, [&](Domain domain) {
      const auto folder = game_dir / domain_folder(domain);
      const auto store = store_for_dir(folder);
      std::error_code ec;
      // A folder not yet made does not count as long as a store is available for it. any_of stops
      // at the first hit, so an installation counts once however many of its folders fail.
      return !store || (fs::is_directory(folder, ec) && !store->can_link_into(folder));
    });
    if (unlinkable) ++stats.unlinkable_installations;
  }
  return stats;
}

void ContentStores::migrate_legacy_store_dir() {
  // The former default store goes first and may take the default root. If it holds files there,
  // the rename of the legacy folder is refused and that folder stays where it is.
  move_former_default_store();
  const auto legacy = legacy_root();
  std::error_code ec;
  if (!fs::is_directory(legacy, ec)) return;
  fs::create_directories(default_root_.parent_path(), ec);
  // rename(2) moves a folder onto an empty one and refuses a non-empty one, so a store that
  // already holds blobs is never overwritten.
  fs::rename(legacy, default_root_, ec);
  // Holds the outcome of the rename, which overwrites any error from creating the parent.
  if (ec) {
    store_log().warn("Could not migrate legacy resource store from {} to {} (left in place): {}",
                     legacy.string(), default_root_.string(), ec.message());
  } else {
    store_log().info("Migrated legacy resource store from {} to {}", legacy.string(),
                     default_root_.string());
  }
}

void ContentStores::move_former_default_store() {
  const auto former = former_default_root();
  std::error_code ec;
  // Equal paths mean the store is already in place.
  if (former == default_root_ || !fs::is_directory(former, ec)) return;
  const auto roots = settings::load_store_roots(registry_path_).roots;
  if (std::find(roots.begin(), roots.end(), former) != roots.end()) {
    return;  // kept as a further store by an earlier start
  }
  fs::create_directories(default_root_.parent_path(), ec);
  fs::rename(former, default_root_, ec);
  if (!ec) {
    store_log().info("Moved the resource store from {} to {}", former.string(),
                     default_root_.string());
    return;
  }
  // Its blobs are linked into the content folders it served; it goes on serving them.
  try {
    settings::update_store_roots(registry_path_, [&](settings::StoreRegistry& registry) {
      // Checked again under the update, as the earlier look used a separately loaded copy of the
      // list.
      if (std::find(registry.roots.begin(), registry.roots.end(), former) != registry.roots.end())
        return false;
      registry.roots.push_back(former);
      return true;
    });
    store_log().info("Kept the resource store {} as a further store ({} is not free: {})",
                     former.string(), default_root_.string(), ec.message());
  } catch (const Error& e) {
    store_log().warn("Could not register the resource store {}: {}", former.string(), e.what());
  }
}

// Only stores opened in this run are flushed. The lock stays held throughout, so no further store
// is opened meanwhile.
void ContentStores::close() {
  prune_registry();
  std::lock_guard lock(mutex_);
  for (const auto& [root, store] : opened_) {
    // The rebuild must end before the flush, or its later results would not be written.
    store->wait_for_rebuild();
    store->flush();
  }
}

}  // namespace fernwick::store
