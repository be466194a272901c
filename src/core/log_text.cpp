/*
 * Copies a message in runs of plain bytes, breaking a run only where a control character needs its
 * escape, so other UTF-8 text passes through unchanged.
 */
#include "core/log_text.h"

#include <iterator>

#include <fmt/format.h>

namespace fernwick::log {
namespace {

void append(spdlog::memory_buf_t& dest, std::string_view text) {
  dest.append(text.data(), text.data() + text.size());
}

void append_escape(spdlog::memory_buf_t& dest, unsigned code) {
  switch (code) {
    case '\n': append(dest, "\\n"); return;
    case '\r': append(dest, "\\r"); return;
    case '\t': append(dest, "\\t"); return;
    case 0: append(dest, "\\0"); return;
    default: fmt::format_to(std::back_inserter(dest), "\\u{{{:x}}}", code);
  }
}

}  // namespace

void append_one_line(spdlog::memory_buf_t& dest, std::string_view message) {
  std::size_t plain = 0;  // where the run of bytes not yet appended begins
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Unsigned, because a negative char would compare below 0x20 and get multi-byte text escaped.
    const auto byte = static_cast<unsigned char>(message[i]);
    // U+0080 to U+009F are C2 80 to C2 9F; C2 never continues another sequence.
    const bool c1 = byte == 0xC2 && i + 1 < message.size() &&
                    static_cast<unsigned char>(message[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(message[i + 1]) >= 0x80;
    if (byte >= 0x20 && byte != 0x7F && !c1) continue;
    append(dest, message.substr(plain, i - plain));
    if (c1) ++i;
    append_escape(dest, c1 ? static_cast<unsigned char>(message[i]) : byte);
    plain = i + 1;
  }
  // Appends the tail after the last escape, or the whole message if there was none.
  append(dest, message.substr(plain));
}

}  // namespace fernwick::log
