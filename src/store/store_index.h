#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "store/domain.h"
#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::store {

/// The highest index version this build reads; a file written at a later one is refused.
inline constexpr std::uint32_t kStoreIndexVersion = 2;

/// What the store knows of one blob.
struct ResourceMeta {
  Domain domain = Domain::kMods;
  std::uint64_t size = 0;
  std::string file_name;
  std::optional<std::string> source;
  std::optional<std::string> project_id;
  std::optional<std::string> version_id;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;

  bool operator==(const ResourceMeta&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::ResourceMeta> {
  using T = fernwick::store::ResourceMeta;
  static constexpr std::string_view name = "ResourceMeta";
  static constexpr auto fields = std::tuple{field("domain", &T::domain),
                                            field("size", &T::size),
                                            field("file_name", &T::file_name),
                                            field("source", &T::source).defaulted(),
                                            field("project_id", &T::project_id).defaulted(),
                                            field("version_id", &T::version_id).defaulted(),
                                            field("icon_url", &T::icon_url).defaulted(),
                                            field("website_url", &T::website_url).defaulted()};
};

namespace fernwick::store {

/// The stamp of one file last seen in a content folder the store serves.
struct IndexedFile {
  std::string sha1;
  std::uint64_t size = 0;
  std::uint64_t mtime_ms = 0;

  bool operator==(const IndexedFile&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::IndexedFile> {
  using T = fernwick::store::IndexedFile;
  static constexpr std::string_view name = "IndexedFile";
  static constexpr auto fields =
      std::tuple{field("sha1", &T::sha1), field("size", &T::size), field("mtime_ms", &T::mtime_ms)};
};

namespace fernwick::store {

/// The bookkeeping of one store, kept in its index.json.
struct StoreIndex {
  std::uint32_t version = kStoreIndexVersion;
  /// Blob SHA-1 to what is known of it.
  std::unordered_map<std::string, ResourceMeta> resources;
  /// Address to the SHA-1 of the blob it leads to (only ever read and pruned).
  std::unordered_map<std::string, std::string> uris;
  /// File key to the stamp of that file.
  std::unordered_map<std::string, IndexedFile> snapshots;
  /// Pin key ("snapshot:{folder}:{id}") to the blobs it keeps.
  std::unordered_map<std::string, std::set<std::string>> pins;
  /// Content folder keys whose older files were moved into the store.
  std::set<std::string> migrated;

  bool operator==(const StoreIndex&) const = default;
};

}  // namespace fernwick::store

template <>
struct fernwick::serde::Record<fernwick::store::StoreIndex> {
  using T = fernwick::store::StoreIndex;
  static constexpr std::string_view name = "StoreIndex";
  static constexpr auto fields = std::tuple{
      field("version", &T::version).defaulted(), field("resources", &T::resources).defaulted(),
      field("uris", &T::uris).defaulted(),       field("snapshots", &T::snapshots).defaulted(),
      field("pins", &T::pins).defaulted(),       field("migrated", &T::migrated).defaulted()};
};

namespace fernwick::store {

/// The index a store starts with, and whether it must run degraded (write nothing, sweep
/// nothing) and whether its index should be rebuilt from the blobs and snapshot manifests.
struct LoadedIndex {
  StoreIndex index;
  bool degraded = false;
  bool rebuild = false;
};

/// Reads root/index.json: a missing or unreadable file gives the empty index; a file written at
/// a version above kStoreIndexVersion is logged and left untouched (degraded, no rebuild); a
/// file that does not parse or decode is moved aside (degraded, rebuild).
LoadedIndex read_store_index(const std::filesystem::path& root);

/// Writes the index as compact JSON through a temporary file beside it, synced and renamed
/// over root/index.json. Throws StoreError; index.json keeps its content on failure and no temporary
/// file stays behind.
void write_store_index(const std::filesystem::path& root, const StoreIndex& index);

/// Renames an unusable index.json aside as index.json.corrupt-{nanoseconds} and logs it.
void keep_unusable_index(const std::filesystem::path& index_path, std::string_view reason);

}  // namespace fernwick::store
