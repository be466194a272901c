// Taking a snapshot of an installation.
#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "platform/atomic_file.h"
#include "platform/platform_error.h"
#include "serde/pretty.h"
#include "store/file_facts.h"
#include "store/snapshot_paths.h"
#include "store/snapshots.h"
#include "store/store_error.h"
#include "store/tree_files.h"
#include "util/file/path_lock.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

/// Creates the folder of a new snapshot: the time in milliseconds, or with "-1", "-2", ...
/// when that name is taken. create_directory fails on an existing name, so two takers never
/// share a folder.
std::pair<std::string, fs::path> new_snapshot_dir(const fs::path& installation_dir) {
  std::error_code ec;
  fs::create_directories(installation_dir, ec);
  const auto first = std::to_string(unix_time_ms());
  for (int counter = 0;; ++counter) {
    // If the clock reads 1700000000000 and that name is taken, the next tries are
    // "1700000000000-1" and "1700000000000-2".
    const auto id = counter == 0 ? first : fmt::format("{}-{}", first, counter);
    const auto dir = installation_dir / id;
    if (fs::exists(fs::symlink_status(dir, ec))) continue;
    if (fs::create_directory(dir, ec) && !ec) return {id, dir};
    // A name that another taker made after the check above gives either false without an error or
    // file_exists, and both lead to the next counter. Another error has nothing to do with the
    // name, so it must end the loop.
    if (ec && ec != std::errc::file_exists) {
      throw StoreError(fmt::format("Failed to create {}: {}", dir.string(), ec.message()));
    }
  }
}

/// One entry per file below `mods` (most recently found sub-folder first): stored in the store
/// when it takes the file, else copied under `copies`.
std::pair<std::vector<ManifestEntry>, std::vector<std::string>> capture_mod_files(
    const fs::path& mods, const fs::path& copies, Store& store) {
  std::vector<ManifestEntry> entries;
  std::vector<std::string> pins;
  std::vector<fs::path> stack{mods};
  while (!stack.empty()) {
    const auto folder = stack.back();
    stack.pop_back();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind_ec;
      // The link itself is looked at, not what it points to: a link is neither a directory nor a
      // regular file here, so it is left out and a link cycle cannot trap the walk.
      const auto status = it->symlink_status(kind_ec);
      if (fs::is_directory(status)) {
        stack.push_back(it->path());
        continue;
      }
      if (!fs::is_regular_file(status)) continue;
      std::error_code size_ec;
      const auto size = it->file_size(size_ec);
      const auto relative = it->path().lexically_relative(mods);
      ManifestEntry entry{.path = replace_ascii_char(lossy_text(relative), '\\', '/'),
                          .size = size_ec ? 0 : size,
                          .mtime_ms = modified_ms(it->path())};
      if (auto sha1 = store.blob_for_hash(Domain::kMods, it->path())) {
        entry.sha1 = *sha1;
        entry.stored = true;
        pins.push_back(*sha1);
      } else {
        // Without a blob the entry is not marked as stored, and resolve_mod_sources then looks for
        // the file at the same relative path under the snapshot's own mods folder.
        try {
          copy_tree(it->path(), copies / relative);
        } catch (const StoreError&) {
        }
      }
      entries.push_back(std::move(entry));
    }
  }
  return {std::move(entries), std::move(pins)};
}

// Counts only direct children whose name ends in exactly ".jar": "a.jar" counts, "a.jar.disabled"
// and files in sub-folders do not. Unlike the capture it follows links, so a link to a jar counts.
std::uint64_t count_top_level_jars(const fs::path& mods) {
  std::uint64_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(mods, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->is_regular_file(kind_ec) && it->path().filename().string().ends_with(".jar")) ++count;
  }
  return count;
}

}  // namespace

Snapshot Snapshots::take(const SnapshotRequest& request) {
  const auto& game_dir = request.game_dir;
  const auto [id, dir] = new_snapshot_dir(paths_.installation_dir(request.installation_id));
  const auto files = dir / "files";
  const auto pin_key = snapshot_pin_key(request.installation_id, id);
  std::shared_ptr<Store> store;
  // The store is still null when the files folder cannot be made, so there is nothing to unpin
  // then. Later the unpin may run before a pin was set, which Store::unpin accepts. The lambda
  // always throws; its return type only allows "return fail(...)".
  const auto fail = [&](const std::string& text) -> Snapshot {
    remove_path_quietly(dir);
    if (store) store->unpin(pin_key);
    throw StoreError(text);
  };

  Snapshot snapshot{.id = id,
                    .installation_id = request.installation_id,
                    .reason = request.reason,
                    .label = request.label,
                    .version = request.version,
                    .version_type = request.version_type,
                    .modloader = request.modloader,
                    .linked_modpack = request.linked_modpack,
                    .includes_saves = request.include_saves,
                    .captured = snapshot_capture_list(request.extra_paths, request.include_saves)};
  std::error_code ec;
  fs::create_directories(files, ec);
  if (ec) return fail(fmt::format("Failed to back up files: {}", ec.message()));
  const auto mods = game_dir / "mods";
  store = stores_.store_for_dir(mods);
  for (const auto& name : snapshot.captured) {
    // With a store, mods are captured below as blobs and manifest entries. Without one the folder
    // is copied whole like other names, and the empty mod_manifest later makes restore_files treat
    // it that way.
    if (name == "mods" && store) continue;
    const auto source = game_dir / name;
    if (!fs::exists(fs::symlink_status(source, ec))) continue;
    try {
      snapshot.size_bytes += copy_tree(source, files / name);
    } catch (const StoreError& e) {
      return fail(fmt::format("Failed to back up {}: {}", name, e.what()));
    }
  }
  if (store && std::ranges::find(snapshot.captured, "mods") != snapshot.captured.end()) {
    auto [entries, pins] = capture_mod_files(mods, files / "mods", *store);
    store->pin(pin_key, pins);
    // Each mod counts at its full size even when its blob was in the store before: entries of 500
    // and 700 bytes add 1200.
    for (const auto& entry : entries) snapshot.size_bytes += entry.size;
    snapshot.mod_manifest = std::move(entries);
  }
  // A snapshot without this file makes finish_placed delete the one in the game folder, so it is
  // copied whether or not it is among the captured names.
  if (fs::is_regular_file(game_dir / kModpackLockFile, ec)) {
    fs::copy_file(game_dir / kModpackLockFile, files / kModpackLockFile,
                  fs::copy_options::overwrite_existing, ec);
  }
  snapshot.created_at = unix_time_ms();
  snapshot.mods_count = count_top_level_jars(mods);
  // The manifest comes last: read_manifest refuses a folder without one, so a snapshot cut short
  // before this point cannot be restored.
  try {
    const auto lock = util::file::lock_path(dir);
    platform::atomic_write_file(dir / "manifest.json", serde::to_json_pretty(snapshot));
  } catch (const platform::PlatformError& e) {
    return fail(fmt::format("Failed to write snapshot manifest: {}", e.what()));
  }
  return snapshot;
}

}  // namespace fernwick::store
