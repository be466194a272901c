#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installations/storage/folder_walk.h"
#include "serde/record.h"
#include "serde/value.h"

namespace fernwick::installations::storage {

/// The disk use of one installation.
struct InstallationStorage {
  std::string id;
  std::string name;
  serde::Value icon;  ///< The installation's icon record as it stands, null when none.
  std::uint64_t version_bytes = 0;
  std::vector<StorageFileEntry> mods;
  std::vector<StorageFileEntry> resourcepacks;
  std::vector<StorageWorldEntry> worlds;

  bool operator==(const InstallationStorage&) const = default;
};

}  // namespace fernwick::installations::storage

template <>
struct fernwick::serde::Record<fernwick::installations::storage::InstallationStorage> {
  using T = fernwick::installations::storage::InstallationStorage;
  static constexpr std::string_view name = "InstallationStorage";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),         field("name", &T::name),
      field("icon", &T::icon),     field("version_bytes", &T::version_bytes),
      field("mods", &T::mods),     field("resourcepacks", &T::resourcepacks),
      field("worlds", &T::worlds),
  };
};

namespace fernwick::installations::storage {

/// Answer of `get_storage_info`.
struct StorageInfo {
  std::vector<InstallationStorage> installations;
  std::uint64_t versions_bytes = 0;
  std::uint64_t assets_bytes = 0;
  std::uint64_t libraries_bytes = 0;
  std::uint64_t logs_bytes = 0;
  std::uint64_t icons_bytes = 0;
  std::uint64_t available_bytes = 0;

  bool operator==(const StorageInfo&) const = default;
};

}  // namespace fernwick::installations::storage

template <>
struct fernwick::serde::Record<fernwick::installations::storage::StorageInfo> {
  using T = fernwick::installations::storage::StorageInfo;
  static constexpr std::string_view name = "StorageInfo";
  static constexpr auto fields = std::tuple{
      field("installations", &T::installations),     field("versions_bytes", &T::versions_bytes),
      field("assets_bytes", &T::assets_bytes),       field("libraries_bytes", &T::libraries_bytes),
      field("logs_bytes", &T::logs_bytes),           field("icons_bytes", &T::icons_bytes),
      field("available_bytes", &T::available_bytes),
  };
};

namespace fernwick::installations::storage {

/// Answer of `get_cache_info`: the groups that `clear_cache` can empty.
struct CacheInfo {
  std::uint64_t versions_bytes = 0;
  std::uint64_t assets_bytes = 0;
  std::uint64_t libraries_bytes = 0;
  std::uint64_t logs_bytes = 0;

  bool operator==(const CacheInfo&) const = default;
};

}  // namespace fernwick::installations::storage

template <>
struct fernwick::serde::Record<fernwick::installations::storage::CacheInfo> {
  using T = fernwick::installations::storage::CacheInfo;
  static constexpr std::string_view name = "CacheInfo";
  static constexpr auto fields = std::tuple{
      field("versions_bytes", &T::versions_bytes),
      field("assets_bytes", &T::assets_bytes),
      field("libraries_bytes", &T::libraries_bytes),
      field("logs_bytes", &T::logs_bytes),
  };
};

namespace fernwick::installations::storage {

/// Argument `options` of `clear_cache`; every key is required.
struct ClearCacheOptions {
  bool versions = false;
  bool assets = false;
  bool libraries = false;
  bool logs = false;

  bool operator==(const ClearCacheOptions&) const = default;
};

}  // namespace fernwick::installations::storage

/// Every key required, null refused.
template <>
struct fernwick::serde::Record<fernwick::installations::storage::ClearCacheOptions> {
  using T = fernwick::installations::storage::ClearCacheOptions;
  static constexpr std::string_view name = "ClearCacheOptions";
  static constexpr auto fields = std::tuple{
      field("versions", &T::versions),
      field("assets", &T::assets),
      field("libraries", &T::libraries),
      field("logs", &T::logs),
  };
};

namespace fernwick::installations::storage {

/// What the measuring needs of one installation, resolved by the installations module.
struct InstallationFolders {
  std::string id;
  std::string name;
  serde::Value icon;
  std::string version;
  std::filesystem::path game_dir;    ///< Its own game directory or the default one.
  std::filesystem::path launch_dir;  ///< Its own launch directory or the default game dir.
};

/// The installations as the installations module holds them; none while its list is not loaded.
using InstallationsSource = std::function<std::optional<std::vector<InstallationFolders>>()>;

/// Installs the source the storage commands read (wired at start-up by the installations module).
void set_installations_source(InstallationsSource source);

/// The folders the measurements start from.
struct StorageRoots {
  std::filesystem::path game_dir;  ///< The default game directory.
  std::filesystem::path icons_dir;
  std::optional<std::vector<InstallationFolders>> installations;
};

/// The folders of the current settings and installations (the settings lock is held only while
/// the two directories are resolved).
StorageRoots current_storage_roots();

/// Free bytes of the volume holding `path` (the nearest existing ancestor decides); 0 when no
/// volume answers.
std::uint64_t volume_free_bytes(const std::filesystem::path& path);

/// Measurements and clearing over explicit roots; never fail on file-system trouble.
StorageInfo measure_storage(const StorageRoots& roots, ForkJoinPool& pool);
CacheInfo measure_cache(const StorageRoots& roots, ForkJoinPool& pool);
void clear_cache_groups(const StorageRoots& roots, const ClearCacheOptions& options);

}  // namespace fernwick::installations::storage
