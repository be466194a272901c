/*
 * Loads other launchers' JSON files as checked UTF-8 text or as a generic value. A failed read,
 * bad encoding and malformed JSON all end as nothing, so callers cannot tell them apart; an
 * oversized file is also logged.
 */
#include "import/instance/json_file.h"

#include <spdlog/spdlog.h>

#include "core/log.h"
#include "platform/file_read.h"
#include "util/text/utf8.h"

namespace fernwick::import::instance {

std::optional<std::string> read_json_text(const std::filesystem::path& path, std::uint64_t cap) {
  auto bytes = platform::read_file_bytes(path, cap);
  if (!bytes) {
    if (bytes.error() == std::errc::file_too_large) {
      log::logger("installation::import")
          .warn("Not reading {}: it holds more than the {} bytes a launcher's file may",
                path.string(), cap);
    }
    return std::nullopt;
  }
  // The mark is itself valid UTF-8, so the check below would let it through to the parser.
  std::string text(util::text::without_utf8_bom(*bytes));
  if (!util::text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<serde::Value> read_json_value(const std::filesystem::path& path, std::uint64_t cap) {
  const auto text = read_json_text(path, cap);
  if (!text) return std::nullopt;
  try {
    return serde::parse_value(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace fernwick::import::instance
