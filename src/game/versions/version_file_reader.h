#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "game/versions/manifest_error.h"
#include "game/versions/version_file.h"

namespace fernwick::game::versions {

/// versions/<id>/<id>.json under a game folder.
std::filesystem::path version_file_path(const std::filesystem::path& game_dir, std::string_view id);

/// Reads one version file from disk (on the blocking pool; nothing is cached or logged). A file
/// that cannot be read or is not UTF-8 gives `IO`; one that does not parse gives `Json`.
boost::asio::awaitable<std::expected<MinecraftVersionManifest, ManifestError>> read_version_file(
    std::filesystem::path path);

/// The blocking body of read_version_file, for callers already on the blocking pool.
std::expected<MinecraftVersionManifest, ManifestError> read_version_file_now(
    const std::filesystem::path& path);

}  // namespace fernwick::game::versions
