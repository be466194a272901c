/*
 * Does the untyped byte work beneath the list cache templates: reading, warning and replacing.
 * Failures are returned as an empty result or a text, so the templates can treat a bad cache as
 * absent.
 */
#include "game/versions/version_list_cache.h"

#include <system_error>

#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"

namespace fernwick::game::versions::detail {

std::optional<std::string> read_cache_bytes(const std::filesystem::path& path) {
  auto bytes = platform::read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

void log_unreadable_cache(const std::filesystem::path& path, std::string_view why) {
  log::logger("api::version_list_repository")
      .warn("Cached {} is unreadable: {}", path.string(), why);
}

std::expected<bool, std::string> replace_cache_bytes(const std::filesystem::path& path,
                                                     const std::string& bytes) {
  // A file that cannot be read counts as different, so a missing cache goes on to be written.
  if (auto current = platform::read_file_bytes(path); current && *current == bytes) return false;
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  // The code stays clear when the path has no parent or the folder already exists, so both cases
  // continue to the write.
  if (error)
    return std::unexpected("Failed to create " + path.parent_path().string() + ": " +
                           error.message());
  try {
    platform::atomic_write_file(path, bytes);
  } catch (const Error& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  return true;
}

}  // namespace fernwick::game::versions::detail
