/*
 * Locates a version file and reads it into a manifest, turning read, encoding and parse failures
 * into ManifestError values. The awaitable form only moves the blocking form onto run_blocking.
 */
#include "game/versions/version_file_reader.h"

#include <utility>

#include "core/runtime.h"
#include "platform/file_read.h"
#include "serde/error.h"
#include "util/text/utf8.h"

namespace fernwick::game::versions {

std::filesystem::path version_file_path(const std::filesystem::path& game_dir,
                                        std::string_view id) {
  // The id names both the folder and the file: "1.20.1" gives versions/1.20.1/1.20.1.json.
  return game_dir / "versions" / std::string(id) / (std::string(id) + ".json");
}

std::expected<MinecraftVersionManifest, ManifestError> read_version_file_now(
    const std::filesystem::path& path) {
  auto bytes = platform::read_file_bytes(path);
  if (!bytes) return std::unexpected(ManifestError::io(bytes.error().message()));
  if (!util::text::is_valid_utf8(*bytes)) {
    return std::unexpected(ManifestError::io("stream did not contain valid UTF-8"));
  }
  try {
    // A leading byte order mark is valid UTF-8 and passes the check above, so it is removed here
    // before the JSON reader sees it.
    return deserialize_version_manifest(util::text::without_utf8_bom(*bytes));
  } catch (const serde::Error& e) {
    return std::unexpected(ManifestError::json(e.what()));
  }
}

boost::asio::awaitable<std::expected<MinecraftVersionManifest, ManifestError>> read_version_file(
    std::filesystem::path path) {
  try {
    co_return co_await run_blocking("read_version_file",
                                    [&path] { return read_version_file_now(path); });
  } catch (const std::exception&) {
    // Ordinary read and parse failures already come back as values, so this catches what else is
    // thrown while the task runs and replaces its text with a fixed one.
    co_return std::unexpected(ManifestError::io("background task failed"));
  }
}

}  // namespace fernwick::game::versions
