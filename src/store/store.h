#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/file_lock.h"
#include "platform/hard_link.h"
#include "serde/record.h"
#include "store/domain.h"
#include "store/store_index.h"

namespace fernwick::store {

/// A blob file younger than this is never removed by a sweep, whatever references it.
inline constexpr std::chrono::seconds kSweepGracePeriod{900};

/// The answer of a sweep.
struct PruneReport {
  std::uint64_t reaped = 0;
  std::uint64_t reclaimed_bytes = 0;
  std::uint64_t uris_pruned = 0;

  bool operator==(const PruneReport&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::PruneReport> {
  using T = fernwick::store::PruneReport;
  static constexpr std::string_view name = "PruneReport";
  static constexpr auto fields =
      std::tuple{field("reaped", &T::reaped), field("reclaimed_bytes", &T::reclaimed_bytes),
                 field("uris_pruned", &T::uris_pruned)};
};

namespace fernwick::store {

/// Counts of one refresh of a folder's stamps.
struct StampCounts {
  std::uint64_t added = 0;
  std::uint64_t changed = 0;
  std::uint64_t removed = 0;
};

/// What one store holds, for the statistics.
struct StoreFootprint {
  std::uint64_t physical_bytes = 0;  ///< sizes of the blob files
  std::uint64_t logical_bytes = 0;   ///< sizes of the content files stamped from those blobs
  std::uint64_t file_count = 0;      ///< blob files
};

/// How migrating one content file into the store ended.
/// kGone: the file was removed or renamed while it was moved in, and is not made again.
enum class AdoptOutcome { kPlaced, kAlreadyLinked, kUnlinkable, kGone };

/// When a blob that enters the store reaches the disk: flushed before it takes its name, or
/// later, together with others, by flush_new_blobs() (a pack's files, made durable in one pass).
enum class BlobFlush { kNow, kDeferred };

/// One content-addressed store: blobs under {root}/{domain}/{sha1[0..2]}/{sha1}, read-only and
/// linked into the content folders it serves; its bookkeeping in index.json guarded by
/// index.lock (held while the store is open, so no second process opens it) and by one mutex
/// in this process.
class Store {
 public:
  /// Opens the store at `root` (created when missing). Nothing when another process holds the
  /// store's lock. Throws StoreError when the folder or the lock file cannot be made.
  /// `snapshots_root` is where the snapshot manifests are read from when the index is rebuilt.
  static std::shared_ptr<Store> open(const std::filesystem::path& root,
                                     const std::filesystem::path& snapshots_root);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path blob_path(Domain domain, std::string_view sha1) const;
  bool degraded() const;
  StoreIndex index() const;
  /// Waits until a rebuild started by open() has ended (tests and shutdown).
  void wait_for_rebuild();

  /// Whether blobs can be hard-linked into `folder`; the answer is kept per folder.
  bool can_link_into(const std::filesystem::path& folder);

  /// Takes a copy of `source` into the store (nothing copied when the blob exists) and records
  /// it; answers the SHA-1. Throws StoreError.
  std::string take_copy(Domain domain, const std::filesystem::path& source);
  /// Puts the blob at `destination` (replacing what is there): a hard link, or a writable copy
  /// where links cannot be made. Throws StoreError (also when the blob is missing).
  platform::LinkOutcome place_blob(Domain domain, std::string_view sha1,
                                   const std::filesystem::path& destination);
  /// Moves a content file into the store: it becomes the blob (or is replaced by a link to the
  /// blob already there). A file with other hard links is copied into the store instead and
  /// only its own name relinked, so no file outside the store changes its mode. Throws
  /// StoreError.
  AdoptOutcome adopt_file(Domain domain, const std::filesystem::path& file);
  /// A fresh temporary name inside the domain's folder for content on its way in.
  std::filesystem::path incoming_path(Domain domain) const;
  /// Makes the finished temporary file `incoming` (whose content has the SHA-1 `sha1`) the blob,
  /// or drops it when an intact blob is already there, and records it under `file_name`. With
  /// kDeferred the blob is named before its bytes are on the disk; it is kept among the new
  /// blobs until flush_new_blobs().
  void commit_incoming(Domain domain, const std::filesystem::path& incoming,
                       const std::string& sha1, const std::filesystem::path& file_name,
                       BlobFlush flush = BlobFlush::kNow);
  /// Forces the blobs committed with kDeferred, and the folders that name them, to the disk.
  /// The index is never written while such a blob is not flushed, so it names only blobs whose
  /// bytes a power cut cannot take. Throws StoreError.
  void flush_new_blobs();
  /// The blobs committed with kDeferred and not yet flushed, and the folders that name them.
  struct Unflushed {
    std::vector<std::filesystem::path> blobs;
    std::vector<std::filesystem::path> folders;
  };
  Unflushed unflushed_blobs();
  /// Forgets blobs of unflushed_blobs() once they and their folders are on the disk.
  void blobs_flushed(const std::vector<std::filesystem::path>& blobs);
  /// The file's SHA-1 once its content is in the store (its stamp is trusted when size and time
  /// match); nothing when the store cannot take it.
  std::optional<std::string> blob_for_hash(Domain domain, const std::filesystem::path& file);

  void pin(const std::string& key, const std::vector<std::string>& sha1s);
  void unpin(const std::string& key);
  void unpin_prefix(const std::string& prefix);
  /// Drops the stamps of `folder` (an installation that is removed). No file work.
  void forget_dir(const std::filesystem::path& folder);

  /// Re-stamps the files of `folder`, hashing only those whose size or time changed. Throws
  /// StoreError "content directory {} does not exist" when the folder is gone.
  StampCounts refresh_folder_stamps(const std::filesystem::path& folder);
  /// Moves the content files directly in the folder (jars, or zips for packs) that are not yet
  /// links to blobs into the store, once per folder. Sub-folders are left alone.
  void migrate_folder(const std::filesystem::path& folder);
  /// Refreshes the stamps of a folder, migrates it when it never was, and flushes the index.
  /// Does nothing when the folder is already being reconciled. Failures are logged.
  void reconcile(const std::filesystem::path& folder);

  /// Removes the blobs nothing references that are older than the grace period. `served` are
  /// the content folders this store serves. Refuses (StoreError) while degraded, while
  /// `operations_active` or a write into this store is under way, or when a reconciliation fails.
  PruneReport sweep(bool operations_active, const std::vector<std::filesystem::path>& served);

  StoreFootprint footprint() const;

  /// Writes the index when it changed (and the store is not degraded).
  void flush();

  /// Keeps sweeps away while one write into the store is under way.
  class WriteGuard {
   public:
    explicit WriteGuard(Store& store);
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

   private:
    Store& store_;
  };

 private:
  Store(std::filesystem::path root, std::filesystem::path snapshots_root, platform::FileLock lock,
        LoadedIndex loaded);
  /// The blob's path; throws StoreError for a name that is no SHA-1 or a blob not there.
  std::filesystem::path existing_blob(Domain domain, std::string_view sha1) const;
  /// Makes `file`, if it is still there, a link to the blob (a writable copy where links cannot
  /// be made); answers whether it was. Throws StoreError.
  bool relink_to_blob(Domain domain, std::string_view sha1, const std::filesystem::path& file);
  void record_resource_locked(Domain domain, const std::string& sha1,
                              const std::filesystem::path& source);
  void update_index_locked();
  void write_index_locked();
  void rebuild_index();

  const std::filesystem::path root_;
  const std::filesystem::path snapshots_root_;
  platform::FileLock lock_file_;
  mutable std::mutex mutex_;
  StoreIndex index_;
  bool degraded_ = false;
  bool changed_ = false;
  std::uint64_t active_writes_ = 0;
  std::map<std::string, bool> link_tests_;  // folder key -> can link
  std::set<std::string> reconciling_;       // folder keys in hand
  std::thread rebuild_;
  std::mutex new_blobs_mutex_;                 // taken alone or inside mutex_, never around it
  std::set<std::filesystem::path> new_blobs_;  // committed with kDeferred, not yet flushed
};

}  // namespace fernwick::store
