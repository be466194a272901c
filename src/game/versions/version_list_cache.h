#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/runtime.h"
#include "serde/error.h"
#include "serde/json.h"

// The cache files of the version lists, one JSON value each, in the version-list folder.

namespace fernwick::game::versions {

inline constexpr std::string_view kGameListCache = "version_manifest_v2.json";
inline constexpr std::string_view kForgeListCache = "forge_versions.json";
inline constexpr std::string_view kFabricListCache = "fabric_versions.json";
inline constexpr std::string_view kOptifineListCache = "optifine_versions.json";
inline constexpr std::string_view kNeoforgeListCache = "neoforge_versions.json";

namespace detail {
/// The file's bytes, or nothing when it cannot be read (missing, locked, a folder).
std::optional<std::string> read_cache_bytes(const std::filesystem::path& path);
/// Logs "Cached {} is unreadable: {}" at warn level.
void log_unreadable_cache(const std::filesystem::path& path, std::string_view why);
/// Writes `bytes` through a temporary file and a rename unless the file already holds them;
/// creates the folder. Gives whether the file was written, or the failure text.
std::expected<bool, std::string> replace_cache_bytes(const std::filesystem::path& path,
                                                     const std::string& bytes);
}  // namespace detail

/// The list a cache file holds, or nothing when it is missing or unreadable (silently) or does
/// not decode (with a warning). Blocking.
template <class List>
std::optional<List> read_cached_version_list_now(const std::filesystem::path& path) {
  std::optional<std::string> bytes = detail::read_cache_bytes(path);
  if (!bytes) return std::nullopt;
  try {
    return serde::from_json<List>(*bytes);
  } catch (const serde::Error& failure) {
    detail::log_unreadable_cache(path, failure.what());
    return std::nullopt;
  }
}

/// The cached list, or an empty one.
template <class List>
List read_cached_or_empty(const std::filesystem::path& path) {
  std::optional<List> list = read_cached_version_list_now<List>(path);
  return list ? std::move(*list) : List{};
}

/// read_cached_version_list_now on the blocking pool.
template <class List>
boost::asio::awaitable<std::optional<List>> read_cached_version_list(std::filesystem::path path) {
  co_return co_await run_blocking("read_cached_version_list",
                                  [&path] { return read_cached_version_list_now<List>(path); });
}

/// Writes the compact JSON of `list` to its cache file, atomically, and only when the content
/// changed. Gives whether the file was written, or the failure text. Blocking.
template <class List>
std::expected<bool, std::string> write_version_list_cache_now(const std::filesystem::path& path,
                                                              const List& list) {
  std::string bytes;
  try {
    bytes = serde::to_json(list);
  } catch (const serde::Error& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  return detail::replace_cache_bytes(path, bytes);
}

}  // namespace fernwick::game::versions
