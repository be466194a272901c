#include "installations/content/cache_views.h"

#include "installations/content/content_kind.h"
#include "platform/file_read.h"
#include "serde/json.h"
#include "serde/value.h"
#include "util/file/path_lock.h"

namespace fernwick::installations::content {
namespace {

template <class View>
std::unordered_map<std::string, View> read_view(const std::filesystem::path& file) {
  std::optional<std::string> text;
  {
    const auto lock = util::file::lock_path(file.parent_path());
    if (auto read = platform::read_file_bytes(file)) text = std::move(*read);
  }
  if (!text) return {};
  std::unordered_map<std::string, View> map;
  try {
    const auto root = serde::parse_value(*text);
    if (!root.is_object()) return {};
    for (const auto& member : root.as_object()) {
      try {
        map.insert_or_assign(member.key, serde::from_value<View>(member.value));
      } catch (const serde::Error&) {
        // One damaged member costs only its own entry.
      }
    }
  } catch (const serde::Error&) {
    return {};
  }
  return map;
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
