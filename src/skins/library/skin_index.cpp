/*
 * Keeps the list of saved skins in index.json and rebuilds it from the skin files when the JSON
 * does not parse. A read gives entries and perhaps a failure: plain readers ignore the failure,
 * but a change stops on it. A change takes the lock once, then loads, edits and saves. The mutex
 * is not recursive, so load_skin_index, which locks by itself, must not be called while the lock
 * is held.
 */
#include "skins/library/skin_index.h"

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "serde/json.h"
#include "serde/pretty.h"
#include "skins/library/library_error.h"
#include "skins/library/library_paths.h"
#include "skins/library/skin_library_log.h"

namespace fernwick::skins::library {
namespace fs = std::filesystem;

namespace {

// "index.json.corrupt" while that name is free, else the first free "index.json.corrupt-N":
// an earlier backup is never replaced.
fs::path free_backup_name(const fs::path& index) {
  fs::path backup = index;
  backup += ".corrupt";
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as a taken name. With
  // ".corrupt" and ".corrupt-1" present, the result ends in ".corrupt-2".
  for (int n = 1; fs::exists(fs::symlink_status(backup, ec)); ++n) {
    backup = index;
    backup += fmt::format(".corrupt-{}", n);
  }
  return backup;
}

// An entry for every "{id}.png" skin file in the folder, oldest file first.
std::vector<SavedSkin> entries_from_files(const fs::path& dir) {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code ec;
  // The error_code overloads end the loop on a folder error, leaving the files found so far
  // instead of throwing.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // "x.cape.png" also ends with ".png" and would otherwise be listed as a skin named "x.cape".
    if (!name.ends_with(".png") || name.ends_with(".cape.png")) continue;
    // Dropping four characters turns "abc.png" into "abc"; a file named just ".png" gives an empty
    // id, which is_plain_id refuses.
    const std::string id = name.substr(0, name.size() - 4);
    std::error_code file_error;
    if (!is_plain_id(id) || !it->is_regular_file(file_error)) continue;
    found.emplace_back(it->last_write_time(file_error), id);
  }
  // Pairs compare by time first and id second, so files with equal times still get a stable order.
  std::ranges::sort(found);
  std::vector<SavedSkin> entries;
  // The false is provisional: read_skin_index sets `has_cape` from the cape files afterwards.
  for (const auto& [written, id] : found) entries.push_back({id, id, "classic", false});
  return entries;
}

// Keeps the unreadable index aside and lists the skin files instead. When the index cannot be
// moved, it stays the library's record: changes are refused rather than written over it.
LoadedIndex rebuild_after_corruption(const fs::path& dir, const fs::path& index) {
  const fs::path backup = free_backup_name(index);
  std::error_code ec;
  fs::rename(index, backup, ec);
  LoadedIndex rebuilt{entries_from_files(dir), std::nullopt};
  // The entries are still returned with the failure, so the skins can be shown while
  // load_index_for_change throws.
  if (ec) {
    rebuilt.failure = file_error_text(ec);
    skin_library_log().warn("skin index could not be kept aside: {}", *rebuilt.failure);
    return rebuilt;
  }
  skin_library_log().warn(
      "kept the unreadable skin index as {}; {} skins found again from their files",
      backup.filename().string(), rebuilt.entries.size());
  try {
    save_skin_index(rebuilt.entries);
  } catch (const LibraryError& failure) {
    skin_library_log().warn("skin index rebuild could not be saved: {}", failure.what());
  }
  return rebuilt;
}

void mark_capes(std::vector<SavedSkin>& entries) {
  for (SavedSkin& entry : entries) {
    std::error_code ec;
    // The id test must come first, because saved_skin_cape_path throws for an id that is not plain
    // and a parsed index may hold any text.
    entry.has_cape =
        is_plain_id(entry.id) && fs::exists(fs::symlink_status(saved_skin_cape_path(entry.id), ec));
  }
}

}  // namespace

std::unique_lock<std::mutex> lock_library() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static std::mutex library_mutex;
  return std::unique_lock(library_mutex);
}

std::string file_error_text(const std::error_code& error) {
  return fmt::format("{} (os error {})", error.message(), error.value());
}

LoadedIndex read_skin_index() {
  fs::path dir;
  try {
    dir = skin_library_dir();
  } catch (const std::exception& failure) {
    return {{}, failure.what()};
  }
  const fs::path index = dir / "index.json";
  auto bytes = platform::read_file_bytes(index, kIndexLimit);
  if (!bytes) {
    // Only a missing file means an empty library; other read errors, such as denied access, are
    // returned as a failure.
    if (bytes.error().value() == ENOENT) return {};
    const std::string text = file_error_text(bytes.error());
    skin_library_log().warn("skin index read failed: {}", text);
    return {{}, text};
  }
  LoadedIndex loaded;
  try {
    loaded.entries = serde::from_json<std::vector<SavedSkin>>(*bytes);
  } catch (const serde::Error& failure) {
    skin_library_log().warn("skin index parse failed: {}; backing up corrupt index.json",
                            failure.what());
    // This may rename and write files, which is why even a read needs the caller to hold the lock.
    loaded = rebuild_after_corruption(dir, index);
  }
  mark_capes(loaded.entries);
  return loaded;
}

std::vector<SavedSkin> load_skin_index() {
  const auto lock = lock_library();
  return read_skin_index().entries;
}

std::vector<SavedSkin> load_index_for_change() {
  LoadedIndex loaded = read_skin_index();
  if (loaded.failure) throw LibraryError(*loaded.failure);
  return std::move(loaded.entries);
}

fs::path ensure_library_dir() {
  const fs::path dir = skin_library_dir();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw LibraryError(file_error_text(ec));
  return dir;
}

void save_skin_index(const std::vector<SavedSkin>& entries) {
  // Creating the folder first lets the first save work on a library that does not exist yet.
  const fs::path dir = ensure_library_dir();
  try {
    platform::atomic_write_file(dir / "index.json", serde::to_json_pretty(entries));
  } catch (const Error& failure) {
    throw LibraryError(failure.what());
  }
}

}  // namespace fernwick::skins::library
