#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "serde/record.h"
#include "serde/std_codecs.h"

// Small views of the content caches for readers that need only where a file came from. Every
// key of a view may be missing, so an entry another writer left short (only its origin, no
// size or time) still reads.

namespace fernwick::installations::content {

/// A pack file's name and origin, as a resource pack or shader cache entry holds them.
struct CachedOrigin {
  std::string name;
  std::optional<std::string> source;
  std::optional<std::string> project_id;
  std::optional<std::string> version_id;

  bool operator==(const CachedOrigin&) const = default;
};

/// A mod's name, version and origin, as a mods cache entry holds them.
struct CachedModOrigin {
  std::string name;
  std::string version;
  std::optional<std::string> project_id;
  std::optional<std::string> version_id;
  std::optional<std::string> source;

  bool operator==(const CachedModOrigin&) const = default;
};

}  // namespace fernwick::installations::content

template <>
struct fernwick::serde::Record<fernwick::installations::content::CachedOrigin> {
  using T = fernwick::installations::content::CachedOrigin;
  static constexpr std::string_view name = "CachedOrigin";
  static constexpr auto fields =
      std::tuple{field("name", &T::name).defaulted(), field("source", &T::source),
                 field("project_id", &T::project_id), field("version_id", &T::version_id)};
};

template <>
struct fernwick::serde::Record<fernwick::installations::content::CachedModOrigin> {
  using T = fernwick::installations::content::CachedModOrigin;
  static constexpr std::string_view name = "CachedModOrigin";
  static constexpr auto fields =
      std::tuple{field("name", &T::name).defaulted(), field("version", &T::version).defaulted(),
                 field("project_id", &T::project_id), field("version_id", &T::version_id),
                 field("source", &T::source)};
};

namespace fernwick::installations::content {

/// The entries of a cache file (`.resourcepack_cache.json`, `.shader_cache.json`, or any
/// other) by file name; a member that does not read is left out; empty when the file is
/// missing, unreadable or not a JSON object. Never fails.
std::unordered_map<std::string, CachedOrigin> read_cache_file(const std::filesystem::path& file);

/// A mods cache as read_mod_cache gives it.
using ModCacheView = std::unordered_map<std::string, CachedModOrigin>;

/// The same for `.mod_cache.json` in a mods folder.
ModCacheView read_mod_cache(const std::filesystem::path& mods_folder);

}  // namespace fernwick::installations::content
