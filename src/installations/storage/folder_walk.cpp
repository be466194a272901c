#include "installations/storage/folder_walk.h"

#include <atomic>
#include <system_error>

#include "core/fork_join.h"
#include "util/file/file_name.h"
#include "util/text/utf8.h"

namespace fernwick::installations::storage {
namespace fs = std::filesystem;
namespace {

// A folder on the path being measured, identified by its canonical form. Children live on
// their parent's stack frame, which waits for them, so the parent pointer stays valid.
struct Ancestor {
  fs::path canonical;
  const Ancestor* parent = nullptr;
};

bool on_path(const Ancestor& self, const fs::path& canonical) {
  for (const Ancestor* a = &self; a != nullptr; a = a->parent) {
    if (a->canonical == canonical) return true;
  }
  return false;
}

std::string lossy(const fs::path& p) { return util::text::utf8_lossy(p.native()); }

std::uint64_t measure(const fs::path& folder, const Ancestor& self, ForkJoinPool& pool) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::atomic<std::uint64_t> total{0};
  TaskGroup group(pool);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code entry_ec;
    const fs::file_status status = entry.status(entry_ec);
    if (entry_ec) continue;
    if (fs::is_regular_file(status)) {
      const std::uintmax_t size = entry.file_size(entry_ec);
      if (!entry_ec) total += size;
    } else if (fs::is_directory(status)) {
      fs::path canonical = entry.is_symlink(entry_ec) ? fs::canonical(entry.path(), entry_ec)
                                                       : self.canonical / entry.path().filename();
      if (entry_ec || on_path(self, canonical)) continue;
      group.spawn([&total, &self, &pool, path = entry.path(), canonical = std::move(canonical)] {
        const Ancestor child{canonical, &self};
        total += measure(path, child, pool);
      });
    }
  }
  group.wait();
  return total.load();
}

}  // namespace

std::uint64_t dir_size(const fs::path& folder, ForkJoinPool& pool) {
  std::error_code ec;
  fs::path canonical = fs::canonical(folder, ec);
  if (ec) return 0;
  const Ancestor root{std::move(canonical), nullptr};
  return measure(folder, root, pool);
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
