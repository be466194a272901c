#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/store/content_stores.h"
#include "content/store/snapshot_paths.h"
#include "content/store/snapshot_records.h"

namespace fernwick::content::store {

/// What a snapshot is taken of: the installation's fields at this moment and the request.
struct SnapshotRequest {
  std::string installation_id;
  std::filesystem::path game_dir;
  std::string version;
  std::string version_type;
  std::optional<serde::Value> modloader;
  std::optional<serde::Value> linked_modpack;
  std::string reason;
  std::optional<std::string> label;
  bool include_saves = false;
  std::vector<std::string> extra_paths;
};

/// Snapshots of installations: taking, listing, deleting, pruning, restoring their files, and
/// the pending rollbacks beside them. Every call is blocking file work; errors are StoreError.
class Snapshots {
 public:
  /// `operations_active` answers whether a cancellable operation runs, for the sweeps started
  /// after deletions.
  Snapshots(ContentStores& stores, std::function<bool()> operations_active);

  const SnapshotPaths& paths() const { return paths_; }

  /// Takes a snapshot; its folder is removed again (and its pin dropped) when a step fails:
  /// "Failed to back up {}: {}" or "Failed to write snapshot manifest: {}".
  Snapshot take(const SnapshotRequest& request);

  /// The installation's snapshots, newest first (stable); unreadable manifests are skipped.
  std::vector<Snapshot> list(const std::string& installation_id) const;
  /// Deletes one snapshot folder, drops its pins and starts a background sweep. A missing
  /// snapshot succeeds. Refuses an id that is not one plain name ("Invalid filename").
  void remove(const std::string& installation_id, const std::string& snapshot_id);
  /// Keeps the three newest snapshots besides the one the pending rollback names.
  void prune(const std::string& installation_id);

  /// Puts the game directory back into the state of the snapshot (captured names, mods, the
  /// modpack lock file) and answers the manifest, whose fields the caller writes back into the
  /// installation record. `other_game_dirs` are the other installations' game directories.
  Snapshot restore_files(const std::string& installation_id, const std::filesystem::path& game_dir,
                         const std::string& snapshot_id,
                         const std::vector<std::filesystem::path>& other_game_dirs);

  /// After an installation was removed: its snapshots and pending rollback go, every store
  /// forgets its content folders and drops its pins, and a sweep starts.
  void forget_installation(const std::string& installation_id,
                           const std::filesystem::path& game_dir);

  std::optional<PendingRollback> read_pending(const std::string& installation_id) const;
  void record_pending(const PendingRollback& record);
  void clear_pending(const std::string& installation_id);
  /// The readable pending rollbacks of the given installations, newest applied_at first.
  std::vector<PendingRollback> pending_rollbacks(const std::vector<std::string>& ids) const;

  /// Sets the sweep starter (tests run it inline); by default a detached thread.
  void set_sweep_starter(std::function<void(std::function<void()>)> starter);

 private:
  ContentStores& stores_;
  SnapshotPaths paths_;
  std::function<bool()> operations_active_;
  std::function<void(std::function<void()>)> start_sweep_;
};

/// The launcher's snapshots over content_stores(); deletions ask the cancellation registry
/// whether an operation runs before they start their sweep.
Snapshots& snapshots();

/// The snapshot id must be one plain folder name; throws StoreError "Invalid filename".
void require_plain_snapshot_id(std::string_view snapshot_id);

}  // namespace fernwick::content::store
