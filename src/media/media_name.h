#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace fernwick::media {

/// The failure of a background-media operation; the text is what the page shows.
class MediaError : public Error {
 public:
  using Error::Error;
};

/// "image" or "video" by the extension of the final component (ASCII case ignored), or nothing
/// for another, a missing or a non-UTF-8 extension.
std::optional<std::string_view> media_kind(const std::filesystem::path& name);

/// The name itself, or MediaError("invalid media name") for a name that is empty, holds a slash,
/// a backslash, "..", or a NUL byte, or begins with a dot.
const std::string& validate_media_name(const std::string& name);

/// The stem reduced to letters and digits of any script, spaces, "-" and "_", trimmed; "media"
/// when nothing is left, so a copied file always gets a usable, harmless name.
std::string clean_media_stem(std::string_view stem);

}  // namespace fernwick::media
