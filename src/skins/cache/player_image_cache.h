#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fernwick::skins::cache {

/// The player image caches: "cache/textures" and "cache/heads" in the data directory.
std::filesystem::path textures_dir();
std::filesystem::path heads_dir();

/// A cached image is fresh while its age, in whole seconds, is below this.
inline constexpr std::chrono::seconds kFreshFor{86'400};

/// Largest cached image read back; a larger file counts as unreadable.
inline constexpr std::uint64_t kCachedImageLimit = 4u << 20;

/// Whether a file last written at `written` is still fresh at `now`: not written in the future,
/// and fewer than kFreshFor whole seconds old (86,399.9 s is fresh, 86,400 s is not).
bool is_fresh(std::filesystem::file_time_type written, std::filesystem::file_time_type now);

/// The cached image at `path` when it is fresh, a readable regular file and a PNG.
std::optional<std::string> read_fresh_image(const std::filesystem::path& path);

/// The cached image at `path` whatever its age, when it is a readable regular file and a PNG.
std::optional<std::string> read_any_image(const std::filesystem::path& path);

/// How a cache write reports its failures: warnings under `log_target`,
/// "{what}: create dir failed: {}" and "{what}: cache write failed: {}".
struct CacheWriteLog {
  std::string_view log_target;
  std::string_view what;
  /// Whether the file is still written when its folder could not be created.
  bool write_without_folder = false;
};

/// Stores `png` at `path` through a temporary file renamed into place, creating the folder.
/// Failures are logged, never thrown: the caller answers its image either way.
void store_image(const std::filesystem::path& path, std::string_view png, const CacheWriteLog& log);

/// Refuses a name part from outside that is ".", "..", or holds "/", "\", ":" or a NUL byte,
/// with "Invalid filename"; every other text passes, the empty one included.
void check_cache_name(std::string_view name);

}  // namespace fernwick::skins::cache
