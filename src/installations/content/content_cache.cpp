/*
 * Keeps the metadata records of a content folder in a JSON file inside that folder, named by the
 * kind. The public functions take the folder's path lock and then call the unlocked helpers, so a
 * load and the save that follows it can share one lock.
 */
#include "installations/content/content_cache.h"

#include "platform/atomic_file.h"
#include "serde/json.h"
#include "util/file/path_lock.h"

namespace fernwick::installations::content {
namespace {

CacheMap load_unlocked(const std::filesystem::path& folder, const ContentKind& kind) {
  return read_cache_members<CachedContent>(folder / kind.cache_file);
}

void save_unlocked(const std::filesystem::path& folder, const ContentKind& kind,
                   const CacheMap& map,
                   platform::Durability durability = platform::Durability::kSurvivesPowerLoss) {
  try {
    platform::atomic_write_file(folder / kind.cache_file, serde::to_json(map),
                                platform::kDefaultFileMode, platform::LinkedTarget::kWriteThrough,
                                durability);
  } catch (const Error&) {
  }
}

}  // namespace

// An empty field in `from` also clears the one in `to`; fields outside these five stay untouched.
void copy_origin(const CachedContent& from, CachedContent& to) {
  to.icon_url = from.icon_url;
  to.website_url = from.website_url;
  to.project_id = from.project_id;
  to.source = from.source;
  to.version_id = from.version_id;
}

CacheMap load_cache(const std::filesystem::path& folder, const ContentKind& kind) {
  const auto lock = util::file::lock_path(folder);
  return load_unlocked(folder, kind);
}

void save_cache(const std::filesystem::path& folder, const ContentKind& kind, const CacheMap& map) {
  const auto lock = util::file::lock_path(folder);
  save_unlocked(folder, kind, map);
}

void update_cache(const std::filesystem::path& folder, const ContentKind& kind,
                  const std::function<bool(CacheMap&)>& change, platform::Durability durability) {
  // Must span load, change and save: with a gap between them, another writer's change would be
  // overwritten. `change` runs while it is held, so slow work there delays others.
  const auto lock = util::file::lock_path(folder);
  auto map = load_unlocked(folder, kind);
  if (change(map)) save_unlocked(folder, kind, map, durability);
}

}  // namespace fernwick::installations::content
