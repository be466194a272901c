#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace fernwick::media {

/// The existing regular file (links followed) of the media folder that the rest of a "/media/"
/// path names, or nothing. The rest is percent-decoded; an empty name, a name with a slash, a
/// backslash, "..", a NUL byte or a leading dot never leaves the folder and gives nothing.
std::optional<std::filesystem::path> resolve_media_file(const std::filesystem::path& media_dir,
                                                        std::string_view encoded_name);

/// The content type by the extension after the last dot (ASCII case ignored); a name that only
/// starts with a dot has none. Unknown or missing: "application/octet-stream".
std::string_view mime_type_for_path(const std::filesystem::path& path);

}  // namespace fernwick::media
