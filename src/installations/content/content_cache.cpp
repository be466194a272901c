#include "installations/content/content_cache.h"

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "serde/json.h"
#include "serde/value.h"
#include "util/file/path_lock.h"

namespace fernwick::installations::content {
namespace {

CacheMap load_unlocked(const std::filesystem::path& folder, const ContentKind& kind) {
  const auto text = platform::read_file_bytes(folder / kind.cache_file);
  if (!text) return {};
  CacheMap map;
  try {
    const auto root = serde::parse_value(*text);
    if (!root.is_object()) return {};
    for (const auto& member : root.as_object()) {
      try {
        map.emplace(member.key, serde::from_value<CachedContent>(member.value));
      } catch (const serde::Error&) {
        // One damaged member costs only its own record.
      }
    }
  } catch (const serde::Error&) {
    return {};
  }
  return map;
}

void save_unlocked(const std::filesystem::path& folder, const ContentKind& kind,
                   const CacheMap& map) {
  try {
    platform::atomic_write_file(folder / kind.cache_file, serde::to_json(map));
  } catch (const Error&) {
  }
}

}  // namespace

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
                  const std::function<bool(CacheMap&)>& change) {
  const auto lock = util::file::lock_path(folder);
  auto map = load_unlocked(folder, kind);
  if (change(map)) save_unlocked(folder, kind, map);
}

}  // namespace fernwick::installations::content
