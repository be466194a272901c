/*
 * Measures the disk space taken by game folders, icons and installations, and empties the cache
 * groups among them. current_storage_roots takes a snapshot of the folders from the settings and
 * from the source given to set_installations_source; measuring and clearing then work from the
 * roots they are handed. Measuring fans out as tasks on the pool, and the results are read only
 * after the group's wait.
 */
#include "installations/storage/storage_info.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/fork_join.h"
#include "core/log.h"
#include "settings/common_config.h"
#include "settings/game_dirs.h"

namespace fernwick::installations::storage {
namespace fs = std::filesystem;
namespace {

// The mutex guards source, which one thread may replace while another copies it.
struct SourceSlot {
  std::mutex mutex;
  InstallationsSource source;
};

SourceSlot& source_slot() {
  static SourceSlot slot;
  return slot;
}

// One installation's figures, with the logs size that only feeds the total.
struct MeasuredInstallation {
  InstallationStorage storage;
  std::uint64_t logs_bytes = 0;
};

// Starts up to four tasks, each writing members of out that no other task touches, so they need no
// lock. The wait must come before the return, because the tasks hold references to out and inst.
MeasuredInstallation measure_installation(const InstallationFolders& inst, ForkJoinPool& pool) {
  MeasuredInstallation out;
  out.storage.id = inst.id;
  out.storage.name = inst.name;
  out.storage.icon = inst.icon;
  // A folder that did not resolve (empty) holds nothing: joined with a name it would point
  // into the working directory.
  TaskGroup group(pool);
  if (!inst.launch_dir.empty()) {
    group.spawn([&] {
      out.storage.version_bytes = dir_size(inst.launch_dir / "versions" / inst.version, pool);
    });
  }
  if (!inst.game_dir.empty()) {
    group.spawn([&] {
      out.storage.mods = list_folder_files(inst.game_dir / "mods");
      out.storage.resourcepacks = list_folder_files(inst.game_dir / "resourcepacks");
    });
    group.spawn([&] { out.storage.worlds = list_worlds(inst.game_dir / "saves", pool); });
    group.spawn([&] { out.logs_bytes = dir_size(inst.game_dir / "logs", pool); });
  }
  group.wait();
  return out;
}

}  // namespace

void set_installations_source(InstallationsSource source) {
  SourceSlot& slot = source_slot();
  std::lock_guard lock(slot.mutex);
  slot.source = std::move(source);
}

StorageRoots current_storage_roots() {
  StorageRoots roots = settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
    return StorageRoots{default_game_dir(c), icons_dir(c), std::nullopt};
  });
  InstallationsSource source;
  {
    SourceSlot& slot = source_slot();
    std::lock_guard lock(slot.mutex);
    // Copied so that the call below runs without the lock; a source that called
    // set_installations_source while it was held would deadlock.
    source = slot.source;
  }
  // Without a source, installations stays nullopt, which clear_cache_groups tells apart from an
  // empty list.
  if (source) roots.installations = source();
  return roots;
}

std::uint64_t volume_free_bytes(const fs::path& path) {
  if (path.empty()) return 0;
  std::error_code ec;
  fs::path probe = fs::absolute(path, ec);
  if (ec) return 0;
  // Climbs until a folder answers: for /data/game/new where only /data exists, it tries
  // /data/game/new, /data/game and then /data. A root has no relative part, which ends the climb.
  for (;;) {
    const fs::space_info space = fs::space(probe, ec);
    if (!ec) return space.free;
    if (!probe.has_relative_path()) return 0;
    probe = probe.parent_path();
  }
}

StorageInfo measure_storage(const StorageRoots& roots, ForkJoinPool& pool) {
  StorageInfo info;
  // The conditional yields a temporary copy of the list, kept alive by this reference until the
  // function ends, past the tasks that read it.
  const auto& installations =
      roots.installations ? *roots.installations : std::vector<InstallationFolders>{};
  // Sized before any task starts, so each task fills its own element and the answer keeps the
  // list's order whichever finishes first.
  std::vector<MeasuredInstallation> measured(installations.size());
  TaskGroup group(pool);
  for (std::size_t i = 0; i < installations.size(); ++i) {
    group.spawn([&, i] { measured[i] = measure_installation(installations[i], pool); });
  }
  group.spawn([&] { info.versions_bytes = dir_size(roots.game_dir / "versions", pool); });
  group.spawn([&] { info.assets_bytes = dir_size(roots.game_dir / "assets", pool); });
  group.spawn([&] { info.libraries_bytes = dir_size(roots.game_dir / "libraries", pool); });
  group.spawn([&] { info.icons_bytes = dir_size(roots.icons_dir, pool); });
  group.wait();
  for (auto& m : measured) {
    info.logs_bytes += m.logs_bytes;
    info.installations.push_back(std::move(m.storage));
  }
  info.available_bytes = volume_free_bytes(roots.game_dir);
  return info;
}

CacheInfo measure_cache(const StorageRoots& roots, ForkJoinPool& pool) {
  CacheInfo info;
  // Atomic because the tasks of several installations add to the same sum.
  std::atomic<std::uint64_t> logs{0};
  TaskGroup group(pool);
  if (roots.installations) {
    for (const auto& inst : *roots.installations) {
      if (inst.game_dir.empty()) continue;
      // inst refers to an element of roots, so the captured reference outlives the loop turn.
      group.spawn([&] { logs += dir_size(inst.game_dir / "logs", pool); });
    }
  }
  group.spawn([&] { info.versions_bytes = dir_size(roots.game_dir / "versions", pool); });
  group.spawn([&] { info.assets_bytes = dir_size(roots.game_dir / "assets", pool); });
  group.spawn([&] { info.libraries_bytes = dir_size(roots.game_dir / "libraries", pool); });
  group.wait();
  info.logs_bytes = logs.load();
  return info;
}

void clear_cache_groups(const StorageRoots& roots, const ClearCacheOptions& options) {
  if (options.versions) clear_directory_contents(roots.game_dir / "versions");
  if (options.assets) clear_directory_contents(roots.game_dir / "assets");
  if (options.libraries) clear_directory_contents(roots.game_dir / "libraries");
  if (!options.logs) return;
  if (!roots.installations) {
    log::logger("config::common_storage")
        .warn("clear_cache: installations config not initialized; skipping log cleanup");
    return;
  }
  for (const auto& inst : *roots.installations) {
    // With an empty game_dir the path would be a relative "logs", and the working directory's
    // folder of that name would be emptied.
    if (!inst.game_dir.empty()) clear_directory_contents(inst.game_dir / "logs");
  }
}

}  // namespace fernwick::installations::storage
