// The sweep, the footprint and the rebuild of an unusable index.

#include <fmt/format.h>

#include "store/file_facts.h"
#include "store/snapshot_records.h"
#include "store/store.h"
#include "store/store_error.h"
#include "platform/file_read.h"
#include "serde/json.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

// One file found below a domain folder. The walk is finished before the list is used, so sweep()
// can remove files without a directory iterator still open on the tree.
struct BlobFile {
  fs::path path;
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;
};

/// The files of one domain folder of a store ({domain}/{xx}/{sha1}, and stray temporary files).
std::vector<BlobFile> blob_files(const fs::path& domain_dir) {
  std::vector<BlobFile> files;
  std::error_code ec;
  // A missing domain folder sets ec here and gives an empty list. An error during the walk ends it
  // with the files found so far.
  fs::recursive_directory_iterator it(domain_dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    // is_regular_file() follows links, so the second test is what leaves out a link pointing at a
    // file.
    if (!it->is_regular_file(kind_ec) || it->is_symlink(kind_ec)) continue;
    // A file whose size cannot be read is still listed, with size 0.
    std::error_code size_ec;
    const auto size = it->file_size(size_ec);
    files.push_back(
        {it->path(), it->path().filename().string(), size_ec ? 0 : size, modified_ms(it->path())});
  }
  return files;
}

std::optional<std::string> read_text(const fs::path& path) {
  auto bytes = platform::read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

/// The folder part of a stamp's file key: the longest known folder key it begins with.
bool stamp_in_folders(const std::string& file_key, const std::set<std::string>& folder_keys) {
  // Looks up the prefixes that end in a colon, shortest first: for "a:b:c" these are "a:" and then
  // "a:b:". Whole prefixes are compared, so the folder key "a:" does not match a stamp under
  // "ab:".
  for (std::size_t colon = file_key.find(':'); colon != std::string::npos;
       colon = file_key.find(':', colon + 1)) {
    if (folder_keys.contains(file_key.substr(0, colon + 1))) return true;
  }
  return false;
}

}  // namespace

// Refreshes the stamps of the served folders, then removes files that neither a stamp nor a pin
// names, then prunes the index. Blobs are judged by those stamps, so a refresh that fails stops
// the sweep before the first removal.
PruneReport Store::sweep(bool operations_active, const std::vector<fs::path>& served) {
  std::set<std::string> served_keys;
  std::set<std::string> stamped_keys;
  {
    std::lock_guard lock(mutex_);
    for (const auto& dir : served) served_keys.insert(content_folder_key(dir.lexically_normal()));
    for (const auto& [file_key, stamp] : index_.snapshots) {
      for (const auto& key : served_keys) {
        if (file_key.starts_with(key)) stamped_keys.insert(key);
      }
    }
  }
  std::optional<std::string> gone;
  std::optional<std::string> failed;
  for (const auto& dir : served) {
    const auto folder = dir.lexically_normal();
    std::error_code ec;
    const bool is_folder = fs::is_directory(folder, ec) && !fs::is_symlink(folder, ec);
    // A served path that is not a real folder is skipped only when no stamp was recorded under it.
    // With stamps on record it goes on to the refresh, and a StoreError from there is kept in
    // gone.
    if (!is_folder && !stamped_keys.contains(content_folder_key(folder))) continue;
    try {
      refresh_folder_stamps(folder);
    } catch (const StoreError& e) {
      const std::string text = e.what();
      if (!is_folder) {
        // Only the first failure of each kind is kept, and the loop goes on to the remaining
        // folders.
        if (!gone) gone = text;
      } else if (!failed) {
        failed = text.starts_with("reconcile failed") ? text : "reconcile failed: " + text;
      }
    }
  }
  // Held from here to the return, so the refusals, the removals and the index update work on one
  // state of index_. The degraded and in-flight refusals come before the folder errors collected
  // above.
  std::lock_guard lock(mutex_);
  if (degraded_) throw StoreError("the resource store index is degraded and cannot be trusted");
  if (operations_active || active_writes_ > 0) {
    throw StoreError("a download is currently in flight");
  }
  if (gone) throw StoreError(*gone);
  if (failed) throw StoreError(*failed);

  // Stamps outside the served folders go before in_use is built, so they no longer keep a blob.
  std::erase_if(index_.snapshots,
                [&](const auto& entry) { return !stamp_in_folders(entry.first, served_keys); });
  std::set<std::string> in_use;
  for (const auto& [key, stamp] : index_.snapshots) in_use.insert(stamp.sha1);
  for (const auto& [key, pinned] : index_.pins) in_use.insert(pinned.begin(), pinned.end());

  const auto now = unix_time_ms();
  const auto grace_ms =
      static_cast<std::uint64_t>(std::chrono::milliseconds(kSweepGracePeriod).count());
  PruneReport report;
  std::set<std::string> removed;
  for (const Domain domain : kAllDomains) {
    for (const auto& blob : blob_files(root_ / domain_folder(domain))) {
      if (in_use.contains(blob.name)) continue;
      // With a grace of 1000 ms, a file modified at 5000 stays until now reaches 6000. Adding on
      // the left also keeps a file dated in the future, where the unsigned now - mtime would wrap
      // to a huge age.
      if (blob.mtime_ms + grace_ms > now) continue;
      std::error_code ec;
      // A file that is already gone or cannot be removed is not counted as reaped.
      if (!fs::remove(blob.path, ec) || ec) continue;
      ++report.reaped;
      report.reclaimed_bytes += blob.size;
      removed.insert(blob.name);
    }
  }
  for (const auto& name : removed) {
    // The same content may lie in another domain's folder; its entry stays while a blob does.
    const auto it = index_.resources.find(name);
    if (it != index_.resources.end() && !fs::exists(blob_path(it->second.domain, name))) {
      index_.resources.erase(it);
    }
  }
  // Runs after the resources were pruned, because an address goes once its SHA-1 has no entry
  // there.
  report.uris_pruned = std::erase_if(
      index_.uris, [&](const auto& entry) { return !index_.resources.contains(entry.second); });
  if (report.reaped + report.uris_pruned > 0) changed_ = true;
  // An index already marked as changed is written even when this pass removed nothing.
  if (changed_) update_index_locked();
  return report;
}

// Physical bytes count the blob files on disk, logical bytes count the stamps that refer to them:
// a 10-byte blob stamped in three places adds 10 to the first and 30 to the second. The disk walk
// runs without the lock.
StoreFootprint Store::footprint() const {
  StoreFootprint footprint;
  std::set<std::string> held;
  for (const Domain domain : kAllDomains) {
    for (const auto& blob : blob_files(root_ / domain_folder(domain))) {
      if (blob.name.size() != 40) continue;  // a write under way, not a blob
      footprint.physical_bytes += blob.size;
      ++footprint.file_count;
      held.insert(blob.name);
    }
  }
  std::lock_guard lock(mutex_);
  for (const auto& [key, stamp] : index_.snapshots) {
    if (held.contains(stamp.sha1)) footprint.logical_bytes += stamp.size;
  }
  return footprint;
}

// Recovers resources from the blob files and pins from the snapshot manifests; uris, snapshots and
// migrated start empty. Everything is gathered before the lock is taken, which then covers only
// the swap and the write.
void Store::rebuild_index() {
  StoreIndex rebuilt;
  for (const Domain domain : kAllDomains) {
    for (const auto& blob : blob_files(root_ / domain_folder(domain))) {
      if (blob.name.size() != 40) continue;
      // The blob's name stands in for the file name, which the blob folders do not hold. If two
      // domains hold the same SHA-1, the later one in kAllDomains wins.
      rebuilt.resources[blob.name] =
          ResourceMeta{.domain = domain, .size = blob.size, .file_name = blob.name};
    }
  }
  std::error_code ec;
  for (fs::directory_iterator inst(snapshots_root_, ec), end; !ec && inst != end;
       inst.increment(ec)) {
    std::error_code inner;
    for (fs::directory_iterator snap(inst->path(), inner); !inner && snap != end;
         snap.increment(inner)) {
      const auto text = read_text(snap->path() / "manifest.json");
      if (!text) continue;
      try {
        const auto manifest = serde::from_json<RebuiltManifest>(*text);
        if (manifest.mod_manifest.empty()) continue;
        // The folder names form the pin key: alpha/s1/manifest.json under snapshots_root_ pins its
        // blobs as "snapshot:alpha:s1".
        auto& pinned = rebuilt.pins[fmt::format("snapshot:{}:{}", inst->path().filename().string(),
                                                snap->path().filename().string())];
        for (const auto& entry : manifest.mod_manifest) pinned.insert(entry.sha1);
      } catch (const serde::Error&) {
      }
    }
  }
  std::lock_guard lock(mutex_);
  index_ = std::move(rebuilt);
  degraded_ = false;
  changed_ = true;
  update_index_locked();
}

}  // namespace fernwick::store
