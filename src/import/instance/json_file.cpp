#include "import/instance/json_file.h"

#include "platform/file_read.h"
#include "util/text/utf8.h"

namespace fernwick::import::instance {
namespace {

// Far above any launcher's own file; a larger one is not read into memory.
constexpr std::uint64_t kMaxJsonFileBytes = std::uint64_t{64} << 20;

}  // namespace

std::optional<std::string> read_json_text(const std::filesystem::path& path) {
  auto bytes = platform::read_file_bytes(path, kMaxJsonFileBytes);
  if (!bytes) return std::nullopt;
  std::string text = std::move(*bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  if (!util::text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<serde::Value> read_json_value(const std::filesystem::path& path) {
  const auto text = read_json_text(path);
  if (!text) return std::nullopt;
  try {
    return serde::parse_value(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace fernwick::import::instance
