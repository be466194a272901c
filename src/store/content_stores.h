#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "store/domain.h"
#include "store/store.h"
#include "serde/record.h"

namespace fernwick::store {

/// The statistics of every registered store, summed.
struct StoreStats {
  std::uint64_t physical_bytes = 0;
  std::uint64_t logical_bytes = 0;
  std::uint64_t reclaimed_bytes = 0;
  std::uint64_t file_count = 0;
  std::uint64_t store_count = 0;
  std::uint64_t unlinkable_installations = 0;

  bool operator==(const StoreStats&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::StoreStats> {
  using T = fernwick::store::StoreStats;
  static constexpr std::string_view name = "StoreStats";
  static constexpr auto fields =
      std::tuple{field("physical_bytes", &T::physical_bytes),
                 field("logical_bytes", &T::logical_bytes),
                 field("reclaimed_bytes", &T::reclaimed_bytes),
                 field("file_count", &T::file_count),
                 field("store_count", &T::store_count),
                 field("unlinkable_installations", &T::unlinkable_installations)};
};

namespace fernwick::store {

/// The game directories of every installation, in list order; nothing while the installations
/// list is not loaded (then no sweep may run: it could not tell used files from unused ones).
using GameDirsSource = std::function<std::optional<std::vector<std::filesystem::path>>()>;

/// Every content store of the launcher: the default one (".store" in the default installations
/// folder), the ones registered in {data}/store-roots.json (a ".fernwick-store" folder on each
/// other file system that holds game directories), each opened once per process.
class ContentStores {
 public:
  /// `installations_dir` is the default installations folder of the settings; none stands for
  /// the one they default to, {data}/installations.
  explicit ContentStores(std::filesystem::path data_dir,
                         std::optional<std::filesystem::path> installations_dir = std::nullopt);

  const std::filesystem::path& default_root() const { return default_root_; }
  std::filesystem::path legacy_root() const { return data_dir_ / "store"; }
  /// Where earlier versions kept the default store.
  std::filesystem::path former_default_root() const { return data_dir_ / ".store"; }
  std::filesystem::path snapshots_root() const { return data_dir_ / "snapshots"; }

  void set_game_dirs_source(GameDirsSource source);

  /// The default root, then each registered root whose folder exists, in registry order; the
  /// others are dropped from the registry (logged).
  std::vector<std::filesystem::path> prune_registry();
  /// The store at `root`, opened once per process; nothing when it cannot be opened.
  std::shared_ptr<Store> open(const std::filesystem::path& root);
  /// Every store of prune_registry() that opens, in that order.
  std::vector<std::shared_ptr<Store>> open_all();
  /// The store on the same file system as `folder`: a known one, or a new ".fernwick-store"
  /// beside the game directories there (registered). Nothing when none can be made.
  std::shared_ptr<Store> store_for_dir(const std::filesystem::path& folder);
  /// The blob of `sha1` in the first store that holds it as a file.
  std::optional<std::filesystem::path> find_blob_in_any_store(Domain domain, std::string_view sha1);

  /// Places `source` at `destination` through the store serving the destination's folder when
  /// a domain is given and a store can link there; otherwise copies it. An existing file of
  /// that name is replaced. Throws StoreError.
  void ingest(const std::filesystem::path& source, const std::filesystem::path& destination,
              std::optional<Domain> domain);
  /// Starts reconciling a content folder with its store on a thread of its own.
  void reconcile_content_dir(const std::filesystem::path& folder);

  /// Sweeps every store in order; the first refusal or failure ends it (StoreError).
  PruneReport sweep_every_store(bool operations_active);
  /// Sweeps every store; a store that refuses or fails is logged and skipped.
  void sweep_all_stores(bool operations_active);

  void unpin_everywhere(const std::string& key);
  void unpin_prefix_everywhere(const std::string& prefix);
  /// Drops the stamps of an installation's three content folders in every store.
  void forget_game_dir(const std::filesystem::path& game_dir);

  /// Fails with "Store {default root} is unavailable" when no store opens.
  StoreStats stats();

  /// Moves the stores of earlier versions to the default root, each when it exists: first the
  /// former default store {data}/.store, then the legacy {data}/store. A store is moved by one
  /// rename onto a missing or empty default root, so a kill leaves it whole in one place or the
  /// other. A former default store that cannot move there (another file system, or a default
  /// store already in use) stays where it is and is registered as a further store, its blobs
  /// still linked into the folders it served. Logged either way.
  void migrate_legacy_store_dir();
  /// Prunes the registry and flushes every opened store (shutdown).
  void close();

 private:
  void move_former_default_store();
  std::vector<std::filesystem::path> served_by(const std::filesystem::path& root,
                                               const std::vector<std::filesystem::path>& game_dirs);

  const std::filesystem::path data_dir_;
  const std::filesystem::path default_root_;
  const std::filesystem::path registry_path_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::shared_ptr<Store>> opened_;
  GameDirsSource game_dirs_;
};

/// The launcher's stores, over the data directory; made on first use.
ContentStores& content_stores();

}  // namespace fernwick::store
