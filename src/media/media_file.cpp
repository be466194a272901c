/*
 * Maps the name part of a media request to a file on disk and a file to its content type. The name
 * is decoded first, then refused or joined to the folder, and finally checked to be a regular
 * file. The content type is chosen by extension alone, without opening the file.
 */
#include "media/media_file.h"

#include <array>
#include <system_error>
#include <utility>

#include "util/text/percent.h"
#include "util/text/utf8.h"

namespace fernwick::media {
namespace {

bool is_refused_name(std::string_view name) {
  // The ".." test matches anywhere, so a name such as "a..b.mp4" is refused too.
  return name.empty() || name.find('/') != std::string_view::npos ||
         name.find('\\') != std::string_view::npos || name.find("..") != std::string_view::npos ||
         name.starts_with('.') || name.find('\0') != std::string_view::npos;
}

}  // namespace

std::optional<std::filesystem::path> resolve_media_file(const std::filesystem::path& media_dir,
                                                        std::string_view encoded_name) {
  // Decoding has to precede the check: "%2e%2e%2fx" holds no slash until it becomes "../x".
  const std::string name = util::text::utf8_lossy(util::text::percent_decode(encoded_name));
  if (is_refused_name(name)) return std::nullopt;
  std::filesystem::path path = media_dir / std::filesystem::path(name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

std::string_view mime_type_for_path(const std::filesystem::path& path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes = {{
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"webm", "video/webm"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
  }};
  constexpr std::string_view kOther = "application/octet-stream";
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  // "clip.MP4" goes on with "mp4", while ".mp4" has its dot at 0 and gets the fallback type.
  if (dot == std::string::npos || dot == 0) return kOther;
  const std::string ext = util::text::ascii_lower(std::string_view(name).substr(dot + 1));
  if (!util::text::is_valid_utf8(ext)) return kOther;
  for (const auto& [known, type] : kTypes) {
    if (known == ext) return type;
  }
  return kOther;
}

}  // namespace fernwick::media
