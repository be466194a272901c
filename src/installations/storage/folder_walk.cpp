#include "installations/storage/folder_walk.h"

#include <atomic>
#include <memory>
#include <system_error>

#include "core/fork_join.h"
#include "platform/file_id.h"
#include "util/file/file_name.h"
#include "util/text/utf8.h"

namespace fernwick::installations::storage {
namespace fs = std::filesystem;
namespace {

// A folder being measured and the chain of folders above it, shared by all its subfolders:
// the walk holds one small node per folder on a path, never every path.
struct Visit {
  platform::FileId id;
  std::shared_ptr<const Visit> parent;
};

bool on_path(const Visit* visit, const platform::FileId& id) {
  for (; visit != nullptr; visit = visit->parent.get()) {
    if (visit->id == id) return true;
  }
  return false;
}

std::string lossy(const fs::path& p) { return util::text::utf8_lossy(p.native()); }

// Adds the files directly inside `folder` to `total` and queues each subfolder as a task of
// its own in `group`. No task waits for another, so a deep chain of folders takes neither
// stack nor threads.
void measure(const fs::path& folder, std::shared_ptr<const Visit> self,
             std::atomic<std::uint64_t>& total, TaskGroup& group) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::uint64_t here = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code entry_ec;
    const fs::file_status status = entry.status(entry_ec);
    if (entry_ec) continue;
    if (fs::is_regular_file(status)) {
      const std::uintmax_t size = entry.file_size(entry_ec);
      if (!entry_ec) here += size;
    } else if (fs::is_directory(status)) {
      const auto id = platform::file_id(entry.path());
      if (!id) continue;
      if (entry.is_symlink(entry_ec) && on_path(self.get(), *id)) continue;
      auto child = std::make_shared<const Visit>(Visit{*id, self});
      group.spawn([&total, &group, path = entry.path(), child = std::move(child)]() mutable {
        measure(path, std::move(child), total, group);
      });
    }
  }
  total += here;
}

}  // namespace

std::uint64_t dir_size(const fs::path& folder, ForkJoinPool& pool) {
  const auto id = platform::file_id(folder);
  std::error_code ec;
  if (!id || !fs::is_directory(folder, ec)) return 0;
  std::atomic<std::uint64_t> total{0};
  TaskGroup group(pool);
  measure(folder, std::make_shared<const Visit>(Visit{*id, nullptr}), total, group);
  group.wait();
  return total.load();
}

std::vector<StorageFileEntry> list_folder_files(const fs::path& folder) {
  std::vector<StorageFileEntry> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::string name = lossy(entry.path().filename());
    std::error_code entry_ec;
    if (name.starts_with('.') || !entry.is_regular_file(entry_ec) || entry_ec) continue;
    const std::uintmax_t size = entry.file_size(entry_ec);
    if (entry_ec) continue;
    files.push_back({std::move(name), lossy(entry.path()), size});
  }
  return files;
}

std::vector<StorageWorldEntry> list_worlds(const fs::path& saves, ForkJoinPool& pool) {
  std::vector<fs::path> folders;
  std::error_code ec;
  fs::directory_iterator it(saves, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    if (it->is_directory(entry_ec) && !entry_ec) folders.push_back(it->path());
  }
  std::vector<StorageWorldEntry> worlds(folders.size());
  TaskGroup group(pool);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    worlds[i].name = lossy(folders[i].filename());
    group.spawn([&worlds, &folders, &pool, i] { worlds[i].bytes = dir_size(folders[i], pool); });
  }
  group.wait();
  return worlds;
}

void clear_directory_contents(const fs::path& folder) {
  util::file::checked_path(folder.native());
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  for (const fs::directory_entry& entry : entries) {
    std::error_code entry_ec;
    if (entry.is_directory(entry_ec)) {
      // remove_all removes a link to a folder as the link itself, never its target.
      fs::remove_all(entry.path(), entry_ec);
    } else {
      fs::remove(entry.path(), entry_ec);
    }
  }
}

}  // namespace fernwick::installations::storage
