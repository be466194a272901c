#include "util/file/path_lock.h"

#include <map>
#include <memory>

namespace fernwick::util::file {

std::unique_lock<std::mutex> lock_path(const std::filesystem::path& path) {
  static std::mutex table_mutex;
  static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> table;
  std::mutex* mutex = nullptr;
  {
    std::lock_guard lock(table_mutex);
    auto& slot = table[path.lexically_normal()];
    if (!slot) slot = std::make_unique<std::mutex>();
    mutex = slot.get();  // entries are never erased, so the mutex outlives every holder
  }
  return std::unique_lock(*mutex);
}

}  // namespace fernwick::util::file
