// Listing, deleting and pruning snapshots; the pending rollbacks beside them.
#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/platform_error.h"
#include "serde/json.h"
#include "serde/pretty.h"
#include "store/file_facts.h"
#include "store/snapshot_log.h"
#include "store/snapshots.h"
#include "store/store_error.h"
#include "store/tree_files.h"
#include "util/file/path_lock.h"
#include "util/text/utf8.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

/// Snapshots pruning keeps besides the one a pending rollback names.
constexpr std::size_t kSnapshotsKept = 3;

// A missing file, a failed read and bytes that are not UTF-8 all give nothing, so callers treat a
// damaged record like an absent one.
std::optional<std::string> read_utf8(const fs::path& path) {
  auto bytes = platform::read_file_bytes(path);
  if (!bytes || !util::text::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

// Ids become part of a path that is deleted recursively, so this check has to come before the path
// is built.
void require_plain_snapshot_id(std::string_view snapshot_id) {
  if (!is_plain_name(snapshot_id)) throw StoreError("Invalid filename");
}

Snapshots::Snapshots(ContentStores& stores, std::function<bool()> operations_active)
    : stores_(stores),
      paths_(stores.snapshots_root()),
      operations_active_(std::move(operations_active)),
      start_sweep_([](std::function<void()> sweep) {
        // Counted in flight, so that a runtime which stops waits for the sweep.
        blocking_pool().post(
            [sweep = std::move(sweep),
             in_flight = std::make_shared<fernwick::detail::BlockingInFlight>()] { sweep(); });
      }) {}

// The starter receives the whole sweep as a callable and decides where and when it runs. The
// assignment takes no lock, so it must not overlap with a removal.
void Snapshots::set_sweep_starter(std::function<void(std::function<void()>)> starter) {
  start_sweep_ = std::move(starter);
}

std::vector<ListedSnapshot> Snapshots::list(const std::string& installation_id) const {
  std::vector<ListedSnapshot> snapshots;
  std::error_code ec;
  // An installation without a snapshot folder sets the error code at once and yields an empty
  // list; an error midway ends the loop with what was found so far.
  for (fs::directory_iterator it(paths_.installation_dir(installation_id), ec), end;
       !ec && it != end; it.increment(ec)) {
    // pending.json and restoring.json lie among the snapshot folders; no manifest can be read
    // below them, so they drop out here.
    const auto text = read_utf8(it->path() / "manifest.json");
    if (!text) continue;
    try {
      snapshots.push_back({serde::from_json<Snapshot>(*text)});
    } catch (const serde::Error&) {
      continue;
    }
    snapshots.back().worlds = snapshot_world_names(it->path() / "files");
  }
  // Newest first, which prune relies on when it keeps the first ones it meets.
  std::ranges::stable_sort(snapshots, std::greater{}, &Snapshot::created_at);
  return snapshots;
}

// The files go before the pins: if deletion fails, the exception leaves the pins in place, and the
// stored content that the remaining manifest names stays held.
void Snapshots::remove(const std::string& installation_id, const std::string& snapshot_id) {
  require_plain_snapshot_id(snapshot_id);
  const auto dir = paths_.snapshot_dir(installation_id, snapshot_id);
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link is not taken for a snapshot folder. An id
  // without a folder is silently accepted.
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  fs::remove_all(dir, ec);
  if (ec) throw StoreError(ec.message());
  stores_.unpin_everywhere(snapshot_pin_key(installation_id, snapshot_id));
  // Asked here, on the calling thread, and handed over by value: the sweep works with the answer
  // as it was when the removal ended. The stores are captured by reference and must outlive the
  // sweep.
  const bool active = operations_active_();
  start_sweep_([&stores = stores_, active] { stores.sweep_all_stores(active); });
}

// The snapshot of a pending rollback does not use up one of the kept places. With A to E from
// newest to oldest and B pending, A, C and D are kept and E is removed, which leaves four.
void Snapshots::prune(const std::string& installation_id) {
  const auto pending = read_pending(installation_id);
  std::size_t kept = 0;
  for (const auto& snapshot : list(installation_id)) {
    if (pending && snapshot.id == pending->snapshot_id) continue;
    if (kept < kSnapshotsKept) {
      ++kept;
      continue;
    }
    try {
      remove(installation_id, snapshot.id);
    } catch (const StoreError& e) {
      // One snapshot that cannot be removed does not stop the rest; it is tried again at the next
      // pruning.
      snapshot_log().warn("Failed to prune snapshot {}: {}", snapshot.id, e.what());
    }
  }
}

void Snapshots::forget_installation(const std::string& installation_id, const fs::path& game_dir) {
  stores_.forget_game_dir(game_dir);
  const auto folder = paths_.installation_dir(installation_id);
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    // Snapshots still on disk keep their files in the stores: the pins stay with them.
    log::logger("installation")
        .warn("Failed to remove snapshots directory {}: {}", folder.string(), ec.message());
  } else {
    // The prefix must match the form snapshot_pin_key builds. The closing colon ends the folder
    // key, so a longer key that begins alike is not caught.
    stores_.unpin_prefix_everywhere("snapshot:" + installation_folder_key(installation_id) + ":");
  }
  const bool active = operations_active_();
  start_sweep_([&stores = stores_, active] { stores.sweep_all_stores(active); });
}

// An unreadable record counts as none, and prune then no longer spares the snapshot it named.
std::optional<PendingRollback> Snapshots::read_pending(const std::string& installation_id) const {
  const auto text = read_utf8(paths_.pending_file(installation_id));
  if (!text) return std::nullopt;
  try {
    return serde::from_json<PendingRollback>(*text);
  } catch (const serde::Error&) {
    return std::nullopt;
  }
}

// A failed write is logged and not thrown, so the caller carries on without a rollback on record.
void Snapshots::record_pending(const PendingRollback& record) {
  const auto dir = paths_.installation_dir(record.installation_id);
  std::error_code ec;
  fs::create_directories(dir, ec);
  try {
    const auto lock = util::file::lock_path(dir);
    platform::atomic_write_file(dir / "pending.json", serde::to_json_pretty(record));
  } catch (const Error& e) {
    snapshot_log().warn("Failed to record pending rollback: {}", e.what());
  }
}

void Snapshots::clear_pending(const std::string& installation_id) {
  const auto dir = paths_.installation_dir(installation_id);
  // The same folder lock as in record_pending, so a removal and a write of pending.json do not
  // overlap.
  const auto lock = util::file::lock_path(dir);
  std::error_code ec;
  fs::remove(dir / "pending.json", ec);
}

std::vector<PendingRollback> Snapshots::pending_rollbacks(
    const std::vector<std::string>& ids) const {
  std::vector<PendingRollback> records;
  for (const auto& id : ids) {
    if (auto record = read_pending(id)) records.push_back(std::move(*record));
  }
  // Latest update first; equal times keep the order of the ids passed in.
  std::ranges::stable_sort(records, std::greater{}, &PendingRollback::applied_at);
  return records;
}

}  // namespace fernwick::store
