// Stamps, migration and reconciliation of the content folders a store serves.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "store/file_facts.h"
#include "store/store.h"
#include "store/store_error.h"
#include "store/store_log.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

// Shared by both walks below, so a name skipped here is neither stamped nor migrated. The
// comparison is exact, including case.
bool skipped_name(const std::string& name) {
  return name.starts_with('.') || name == "index.json" || name == "index.lock";
}

// One file as seen on disk; `key` is its name in the index, and size and time are compared with
// the stored stamp to decide whether to hash it.
struct FoundFile {
  fs::path path;
  std::string key;
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;
};

/// Every file below `folder` (names beginning with "." and the store's own files left out),
/// links not followed.
std::vector<FoundFile> walk_folder(const fs::path& folder, const std::string& folder_key) {
  std::vector<FoundFile> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) throw StoreError(fmt::format("reconcile failed: {}", ec.message()));
  for (; it != end; it.increment(ec)) {
    if (ec) throw StoreError(fmt::format("reconcile failed: {}", ec.message()));
    const auto name = it->path().filename().string();
    if (skipped_name(name)) {
      // Skipping the entry alone would still descend into it: `a.jar` inside `.cache` has a name
      // that passes the filter, so the whole folder must be cut off.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // is_regular_file follows links and accepts a link to a file, hence the separate symlink test.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    std::error_code size_ec;
    const auto size = it->file_size(size_ec);
    const auto relative = it->path().lexically_relative(folder);
    // The relative path `sub\a.jar` becomes the folder key followed directly by `sub/a.jar`. No
    // separator is added between the two, and refresh_folder_stamps relies on the same prefix to
    // find a folder's stamps.
    found.push_back({.path = it->path(),
                     .key = folder_key + replace_ascii_char(lossy_text(relative), '\\', '/'),
                     .size = size_ec ? 0 : size,
                     .mtime_ms = modified_ms(it->path())});
  }
  return found;
}

/// The content files directly in `folder` (no links, nothing in sub-folders: those belong to
/// the mods themselves, such as their configuration, and stay as they are).
std::vector<fs::path> content_files(const fs::path& folder, Domain domain) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (skipped_name(name) || !is_content_file_name(domain, name)) continue;
    // A code of its own, so a failed check of one entry does not end the loop, which stops on
    // `ec`.
    std::error_code kind;
    if (it->is_symlink(kind) || !it->is_regular_file(kind)) continue;
    files.push_back(it->path());
  }
  // A listing that breaks off midway throws instead of returning a partial list, which could let
  // migrate_folder mark the folder as done too early.
  if (ec) throw StoreError(fmt::format("reconcile failed: {}", ec.message()));
  return files;
}

}  // namespace

// Works in three stages: walk the folder, hash what looks changed without holding the mutex, then
// merge the result into the index under it.
StampCounts Store::refresh_folder_stamps(const fs::path& folder_in) {
  const auto folder = folder_in.lexically_normal();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    throw StoreError(fmt::format("content directory {} does not exist", folder.string()));
  }
  const auto key = content_folder_key(folder);
  const auto found = walk_folder(folder, key);
  // A copy taken under the lock, so that slow hashing does not block other users of the index.
  const auto known = [&] {
    std::lock_guard lock(mutex_);
    return index_.snapshots;
  }();
  std::unordered_map<std::string, IndexedFile> fresh;
  for (const auto& file : found) {
    const auto it = known.find(file.key);
    // Both must match to reuse the hash: a file stamped with 2048 bytes at time 1000 and now found
    // with 2048 bytes at 1500 is read again.
    if (it != known.end() && it->second.size == file.size && it->second.mtime_ms == file.mtime_ms) {
      fresh.emplace(file.key, it->second);
      continue;
    }
    auto sha1 = sha1_of_file(file.path);
    if (!sha1) continue;  // vanished or unreadable meanwhile: no stamp
    fresh.emplace(file.key, IndexedFile{*sha1, file.size, file.mtime_ms});
  }
  // If the index holds a, b and c for this folder and the walk finds b unchanged, c modified and d
  // new, the counts are one added, one changed and one removed.
  StampCounts counts;
  std::lock_guard lock(mutex_);
  for (auto& [file_key, stamp] : fresh) {
    // Compared with the live index, not with `known`, since another thread may have changed it
    // during the hashing.
    auto [it, inserted] = index_.snapshots.try_emplace(file_key, stamp);
    if (inserted) {
      ++counts.added;
    } else if (it->second != stamp) {
      it->second = stamp;
      ++counts.changed;
    }
  }
  // Also drops the old stamp of a file that could not be hashed above. The key prefix keeps the
  // stamps of other folders.
  counts.removed = std::erase_if(index_.snapshots, [&](const auto& entry) {
    return entry.first.starts_with(key) && !fresh.contains(entry.first);
  });
  if (counts.added + counts.changed + counts.removed > 0) changed_ = true;
  return counts;
}

void Store::migrate_folder(const fs::path& folder_in) {
  const auto folder = folder_in.lexically_normal();
  const auto domain = domain_of_folder(folder);
  if (!domain) return;
  const auto key = content_folder_key(folder);
  std::uint64_t placed = 0, failed = 0, unlinkable = 0;
  // The list is complete before the first file is adopted, so replacing files cannot disturb the
  // directory iteration.
  for (const auto& file : content_files(folder, *domain)) {
    try {
      const auto outcome = adopt_file(*domain, file);
      // Files already linked or gone meanwhile are not counted, and so do not keep the folder from
      // being marked as migrated.
      if (outcome == AdoptOutcome::kPlaced) ++placed;
      if (outcome == AdoptOutcome::kUnlinkable) ++unlinkable;
    } catch (const StoreError& e) {
      ++failed;
      store_log().warn("Failed to reconcile {}: {}", file.string(), e.what());
    }
  }
  store_log().info("Migrated {} into the resource store: {} placed, {} failed, {} unlinkable",
                   folder.string(), placed, failed, unlinkable);
  // Adopting re-links files, which changes no content; the stamps are taken afresh so the
  // next listing need not hash them again.
  try {
    // Must run before mutex_ is taken below, because it locks that non-recursive mutex itself.
    refresh_folder_stamps(folder);
  } catch (const StoreError&) {
  }
  // Nine files placed and one unlinkable leave the folder unmarked, so the next reconcile tries
  // again. An empty folder is marked at once.
  if (failed == 0 && unlinkable == 0) {
    std::lock_guard lock(mutex_);
    index_.migrated.insert(key);
    changed_ = true;
    update_index_locked();
  }
}

void Store::reconcile(const fs::path& folder_in) {
  const auto folder = folder_in.lexically_normal();
  const auto key = content_folder_key(folder);
  bool migrate = false;
  {
    std::lock_guard lock(mutex_);
    // The insert doubles as the test: when the key is already there, another call is at work on
    // this folder and this one leaves.
    if (!reconciling_.insert(key).second) return;
    migrate = !index_.migrated.contains(key);
  }
  try {
    // Throws when the folder is gone, which also skips the migration.
    refresh_folder_stamps(folder);
    if (migrate) migrate_folder(folder);
  } catch (const StoreError& e) {
    store_log().warn("Failed to reconcile {}: {}", folder.string(), e.what());
  }
  {
    std::lock_guard lock(mutex_);
    reconciling_.erase(key);
  }
  // Called with the mutex released, and also after a logged failure, so stamps already updated can
  // still be written.
  flush();
}

}  // namespace fernwick::store
