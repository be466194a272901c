#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "installations/content/content_kind.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "serde/json.h"
#include "serde/record.h"
#include "serde/std_codecs.h"
#include "serde/value.h"

namespace fernwick::installations::content {

/// What the metadata cache of a content folder keeps of one file. Mods carry is_optifine;
/// packs leave it out.
struct CachedContent {
  std::string name;
  std::string version;
  std::optional<std::string> description;
  std::optional<std::string> authors;
  std::optional<std::string> icon_path;
  std::uint64_t filesize = 0;
  std::uint64_t modified_at = 0;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> project_id;
  std::optional<std::string> source;
  std::optional<std::string> version_id;
  std::optional<bool> is_optifine;
  /// Mods: the loaders the jar is made for (mod_loaders_of); absent in records of older caches.
  std::optional<std::vector<std::string>> loaders;

  bool operator==(const CachedContent&) const = default;
};

}  // namespace fernwick::installations::content

template <>
struct fernwick::serde::Record<fernwick::installations::content::CachedContent> {
  using T = fernwick::installations::content::CachedContent;
  static constexpr std::string_view name = "CachedContent";
  static constexpr auto fields =
      std::tuple{field("name", &T::name),
                 field("version", &T::version),
                 field("description", &T::description).defaulted(),
                 field("authors", &T::authors).defaulted(),
                 field("icon_path", &T::icon_path).defaulted(),
                 field("filesize", &T::filesize),
                 field("modified_at", &T::modified_at),
                 field("icon_url", &T::icon_url).defaulted(),
                 field("website_url", &T::website_url).defaulted(),
                 field("project_id", &T::project_id).defaulted(),
                 field("source", &T::source).defaulted(),
                 field("version_id", &T::version_id).defaulted(),
                 field("is_optifine", &T::is_optifine).defaulted().skip_if_absent(),
                 field("loaders", &T::loaders).defaulted().skip_if_absent()};
};

namespace fernwick::installations::content {

/// File name to its cached record.
using CacheMap = std::unordered_map<std::string, CachedContent>;

/// The members of a cache file read as `Entry` (the full record or a smaller view): a member
/// that does not read is left out; empty when the file is missing, unreadable or not a JSON
/// object. Takes no lock.
template <class Entry>
std::unordered_map<std::string, Entry> read_cache_members(const std::filesystem::path& file) {
  const auto text = platform::read_file_bytes(file);
  if (!text) return {};
  std::unordered_map<std::string, Entry> map;
  try {
    const auto root = serde::parse_value(*text);
    if (!root.is_object()) return {};
    for (const auto& member : root.as_object()) {
      try {
        map.insert_or_assign(member.key, serde::from_value<Entry>(member.value));
      } catch (const serde::Error&) {
        // One damaged member costs only its own record.
      }
    }
  } catch (const serde::Error&) {
    return {};
  }
  return map;
}

/// Copies the five origin fields (where the file came from) of `from` into `to`.
void copy_origin(const CachedContent& from, CachedContent& to);

/// The folder's cache: every member that reads (a damaged member is left out, the others
/// stay); empty when the file is missing or is not a JSON object.
CacheMap load_cache(const std::filesystem::path& folder, const ContentKind& kind);

/// Writes the cache through a temporary file and a rename, under the folder's lock. Failures
/// are silent: the cache is only a speed-up.
void save_cache(const std::filesystem::path& folder, const ContentKind& kind, const CacheMap& map);

/// Loads, changes and saves the cache under the folder's lock, so concurrent changes of
/// different members never lose each other. Saves only when `change` answers true.
void update_cache(const std::filesystem::path& folder, const ContentKind& kind,
                  const std::function<bool(CacheMap&)>& change,
                  platform::Durability durability = platform::Durability::kSurvivesPowerLoss);

}  // namespace fernwick::installations::content
