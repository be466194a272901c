#include "shell/json_text.h"

#include <fmt/format.h>

#include "util/text/utf8.h"

namespace fernwick::shell {

std::string json_quote(std::string_view text) {
  const std::string valid = util::utf8_lossy(text);
  std::string out = "\"";
  for (const char c : valid) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace fernwick::shell
