#include "content/store/folder_lock.h"

#include <map>
#include <memory>

namespace fernwick::content::store {

std::unique_lock<std::mutex> lock_folder(const std::filesystem::path& folder) {
  static std::mutex table_mutex;
  static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> table;
  std::mutex* mutex = nullptr;
  {
    std::lock_guard lock(table_mutex);
    auto& slot = table[folder.lexically_normal()];
    if (!slot) slot = std::make_unique<std::mutex>();
    mutex = slot.get();  // entries are never erased, so the mutex outlives every holder
  }
  return std::unique_lock(*mutex);
}

}  // namespace fernwick::content::store
