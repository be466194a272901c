#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/content_stores.h"
#include "store/installations_port.h"
#include "store/snapshot_paths.h"
#include "store/snapshot_records.h"

namespace fernwick::store {

/// Writes a restored snapshot's fields back into its installation's record.
using RecordStep = std::function<void(const Snapshot&)>;

/// What a snapshot is taken of: the installation's fields at this moment and the request.
struct SnapshotRequest {
  std::string installation_id;
  std::filesystem::path game_dir;
  std::string version;
  std::string version_type;
  std::optional<settings::Modloader> modloader;
  std::optional<LinkedModpack> linked_modpack;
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
  std::vector<ListedSnapshot> list(const std::string& installation_id) const;
  /// Deletes one snapshot folder, drops its pins and starts a background sweep. A missing
  /// snapshot succeeds. Refuses an id that is not one plain name ("Invalid filename").
  void remove(const std::string& installation_id, const std::string& snapshot_id);
  /// Keeps the three newest snapshots besides the one the pending rollback names.
  void prune(const std::string& installation_id);

  /// Puts the game directory back into the state of the snapshot (captured names, mods, the
  /// modpack lock file; of the saves only the worlds the snapshot holds, each as it was, so
  /// worlds made since and links stay), has `record` write the manifest's fields into the
  /// installation's record, and answers the manifest. `other_game_dirs` are the other
  /// installations' game directories. A failure before every target is in place puts everything
  /// back; the restore is journaled throughout, so one cut short is undone or finished by
  /// finish_interrupted_restores (and by the next restore of the installation).
  Snapshot restore_files(const std::string& installation_id, const std::filesystem::path& game_dir,
                         const std::string& snapshot_id,
                         const std::vector<std::filesystem::path>& other_game_dirs,
                         const RecordStep& record = {});
  /// At start: undoes each restore that was cut short before its targets were all in place,
  /// finishes each one cut short after (set-aside copies deleted, lock file, `record`), and
  /// puts back the set-aside copies that restores of earlier versions left without a journal.
  void finish_interrupted_restores(const std::vector<InstallationPlace>& installations,
                                   const RecordStep& record);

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
  void finish_interrupted_restore(const std::string& installation_id,
                                  const std::filesystem::path& game_dir, const RecordStep& record);

  ContentStores& stores_;
  SnapshotPaths paths_;
  std::function<bool()> operations_active_;
  std::function<void(std::function<void()>)> start_sweep_;
};

/// The launcher's snapshots over content_stores(); deletions ask the cancellation registry
/// whether an operation runs before they start their sweep.
Snapshots& snapshots();

/// At start, once the installations are loaded: the launcher's snapshots finish the restores
/// that were cut short (Snapshots::finish_interrupted_restores), writing records through the
/// installations port.
void finish_interrupted_restores();

/// The snapshot id must be one plain folder name; throws StoreError "Invalid filename".
void require_plain_snapshot_id(std::string_view snapshot_id);

}  // namespace fernwick::store
