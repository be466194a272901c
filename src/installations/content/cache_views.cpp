/*
 * Loads content caches as small origin views, both public functions going through one locked read.
 */
#include "installations/content/cache_views.h"

#include "installations/content/content_cache.h"
#include "util/file/path_lock.h"

namespace fernwick::installations::content {
namespace {

template <class View>
std::unordered_map<std::string, View> read_view(const std::filesystem::path& file) {
  // The lock is on the folder, not the file, and is held until the result is built.
  const auto lock = util::file::lock_path(file.parent_path());
  return read_cache_members<View>(file);
}

}  // namespace

std::unordered_map<std::string, CachedOrigin> read_cache_file(const std::filesystem::path& file) {
  return read_view<CachedOrigin>(file);
}

std::unordered_map<std::string, CachedModOrigin> read_mod_cache(
    const std::filesystem::path& mods_folder) {
  return read_view<CachedModOrigin>(mods_folder / kMods.cache_file);
}

}  // namespace fernwick::installations::content
