#include "installations/registry/folder_id.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/text/utf8.h"

namespace fernwick::installations::registry {
namespace {

constexpr std::size_t kMaxIdBytes = 100;
constexpr std::string_view kFallbackId = "installation";

// CON, PRN, AUX, NUL, COM1..9 and LPT1..9, alone or before an extension, name devices on
// Windows, where installations.json may travel.
bool is_device_name(std::string_view id) {
  const std::string_view stem = id.substr(0, id.find('.'));
  for (std::string_view name : {"CON", "PRN", "AUX", "NUL"}) {
    if (util::text::equals_ascii_ci(stem, name)) return true;
  }
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
    return util::text::equals_ascii_ci(stem.substr(0, 3), "COM") ||
           util::text::equals_ascii_ci(stem.substr(0, 3), "LPT");
  }
  return false;
}

// Cuts at most kMaxIdBytes without splitting a UTF-8 sequence.
std::string cut(std::string text) {
  if (text.size() <= kMaxIdBytes) return text;
  std::size_t end = kMaxIdBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string folder_id_base(std::string_view text) {
  std::string id;
  id.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ':') continue;
    id += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) ? '_' : c;
  }
  id = cut(util::text::utf8_lossy(id));
  // Leading dots and surrounding blanks go until neither is left: " . .x" becomes "x".
  for (std::size_t before = 0; before != id.size();) {
    before = id.size();
    id.erase(0, std::min(id.find_first_not_of('.'), id.size()));
    id = std::string(util::text::trim_unicode_whitespace(id));
  }
  if (id.empty()) return std::string(kFallbackId);
  if (is_device_name(id)) {
    const std::size_t stem_end = std::min(id.find('.'), id.size());
    id = id.substr(0, stem_end) + "_" + id.substr(stem_end);
  }
  return id;
}

std::string unique_folder_id(const std::string& base,
                             const std::function<bool(std::string_view)>& taken) {
  if (!taken(base)) return base;
  for (unsigned n = 1;; ++n) {
    std::string candidate = fmt::format("{} ({})", base, n);
    if (!taken(candidate)) return candidate;
  }
}

bool is_safe_folder_id(std::string_view id) { return folder_id_base(id) == id; }

}  // namespace fernwick::installations::registry
