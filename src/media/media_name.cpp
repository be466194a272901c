/*
 * Decides which file names count as background media and makes names fit for the media folder.
 * media_kind classifies by extension, validate_media_name rejects names without altering them, and
 * clean_media_stem instead repairs a stem by dropping characters. The last relies on a character
 * test whose locale is loaded once per process.
 */
#include "media/media_name.h"

#include <array>
#include <locale>
#include <utility>

#include "util/file/file_name.h"
#include "util/text/utf8.h"

namespace fernwick::media {
namespace {

// Letters and digits of every script, as the C library's UTF-8 locale classifies them; only
// ASCII when that locale is missing.
bool is_unicode_alnum(char32_t c) {
  // Initialised once, on first use, and never deleted, so it stays usable while other statics are
  // destroyed at exit.
  static const std::locale* const kUtf8 = []() -> const std::locale* {
    try {
      return new std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }();
  if (kUtf8 == nullptr) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  return std::use_facet<std::ctype<wchar_t>>(*kUtf8).is(std::ctype_base::alnum,
                                                        static_cast<wchar_t>(c));
}

}  // namespace

std::optional<std::string_view> media_kind(const std::filesystem::path& name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kKinds = {{
      {"mp4", "video"},
      {"m4v", "video"},
      {"webm", "video"},
      {"gif", "image"},
      {"png", "image"},
      {"jpg", "image"},
      {"jpeg", "image"},
      {"webp", "image"},
  }};
  const std::string ext = name.filename().extension().string();
  // The extension includes its dot, so "a." yields just "." and is rejected by the size test.
  if (ext.size() < 2 || !util::text::is_valid_utf8(ext)) return std::nullopt;
  const std::string lower = util::text::ascii_lower(std::string_view(ext).substr(1));
  for (const auto& [known, kind] : kKinds) {
    if (known == lower) return kind;
  }
  return std::nullopt;
}

const std::string& validate_media_name(const std::string& name) {
  try {
    util::file::validate_file_name(name);
  } catch (const util::file::FileNameError&) {
    throw MediaError("invalid media name");
  }
  // Covers names such as ".hidden.png", with the same message as the other refusals.
  if (name.starts_with('.')) throw MediaError("invalid media name");
  return name;
}

std::string clean_media_stem(std::string_view stem) {
  std::string kept;
  std::size_t pos = 0;
  while (pos < stem.size()) {
    const std::size_t at = pos;
    const auto cp = util::text::next_code_point(stem, pos);
    // One undecodable sequence discards the whole stem, including what was kept so far.
    if (!cp) return "media";
    if (is_unicode_alnum(*cp) || *cp == ' ' || *cp == '-' || *cp == '_') {
      // Copies the original bytes of the character, from at to the advanced pos. "My clip
      // (final)!" becomes "My clip final"; dots are dropped as well, so the stem cannot begin with
      // one.
      kept.append(stem.substr(at, pos - at));
    }
  }
  const std::string_view trimmed = util::text::trim_unicode_whitespace(kept);
  return trimmed.empty() ? std::string("media") : std::string(trimmed);
}

}  // namespace fernwick::media
