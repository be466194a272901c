#pragma once

// Pictures from the user's disk that the page shows (installation icons): GET
// /asset?path=<percent-encoded path>. Only image files lying directly in one of the allowed
// folders are served, so the page cannot read any other file through this road.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fernwick::shell {

struct AssetFile {
  std::string body;
  std::string content_type;
};

/// The file that the query's `path` names, when it is a PNG, JPEG, GIF or WebP file (by its
/// extension, any case) directly inside one of `folders` after links are resolved; nothing
/// otherwise, also when it cannot be read.
std::optional<AssetFile> read_asset(std::string_view query,
                                    std::span<const std::filesystem::path> folders);

}  // namespace fernwick::shell
