/*
 * Converts between standard UTF-8 and Java's modified form by way of UTF-16 units. Decoding reads
 * one unit at a time and joins surrogate pairs; encoding splits characters above U+FFFF into such
 * pairs. Both clear the output first and stop at the first malformed input, so after a false
 * result the output may hold a partial text.
 */
#include "nbt/modified_utf8.h"

#include <cstdint>
#include <optional>

#include "util/text/utf8.h"

namespace fernwick::nbt {
namespace {

// U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte, the lower six (29 hex) into the
// continuation. Surrogates are not refused here, because append_java_char needs them as three
// bytes.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One Java char (a UTF-16 unit) in modified UTF-8.
void append_java_char(std::string& out, char16_t unit) {
  if (unit == 0) {
    out += "\xC0\x80";
  } else {
    append_utf8(out, unit);
  }
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Reads one UTF-16 unit of modified UTF-8 at `i`; false when malformed.
bool read_unit(std::string_view bytes, std::size_t& i, char16_t& unit) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) {
    if (b0 == 0) return false;  // Java writes U+0000 as two bytes
    unit = b0;
    i += 1;
    return true;
  }
  if ((b0 & 0xE0) == 0xC0) {
    if (i + 1 >= bytes.size() || !is_continuation(bytes[i + 1])) return false;
    unit = static_cast<char16_t>(((b0 & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
    // Only U+0000 has a long form; any other would not write back to the same bytes.
    if (unit != 0 && unit < 0x80) return false;
    i += 2;
    return true;
  }
  if ((b0 & 0xF0) == 0xE0) {
    if (i + 2 >= bytes.size() || !is_continuation(bytes[i + 1]) || !is_continuation(bytes[i + 2])) {
      return false;
    }
    unit = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                 (bytes[i + 2] & 0x3F));
    // Smaller values have a shorter form, and accepting them would break the round trip to the
    // same bytes.
    if (unit < 0x800) return false;
    i += 3;
    return true;
  }
  // Stray continuation bytes and four-byte leads end here; modified UTF-8 has neither.
  return false;
}

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool decode_modified_utf8(std::string_view bytes, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    char16_t unit = 0;
    if (!read_unit(bytes, i, unit)) return false;
    if (is_low(unit)) return false;
    if (!is_high(unit)) {
      append_utf8(out, unit);
      continue;
    }
    char16_t low = 0;
    // read_unit reads its first byte unchecked, so the bound is tested before the call.
    if (i >= bytes.size() || !read_unit(bytes, i, low) || !is_low(low)) return false;
    // D83D and DE00 give 10000 + (3D << 10) + 200 = 1F600, all in hex.
    append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00));
  }
  return true;
}

bool encode_modified_utf8(std::string_view text, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::optional<char32_t> code_point = util::text::next_code_point(text, i);
    if (!code_point) return false;
    const char32_t c = *code_point;
    if (c < 0x10000) {
      append_java_char(out, static_cast<char16_t>(c));
    } else {
      // The reverse split: 1F600 leaves F600, whose upper ten bits 3D give D83D and lower ten bits
      // 200 give DE00.
      const char32_t v = c - 0x10000;
      append_java_char(out, static_cast<char16_t>(0xD800 + (v >> 10)));
      append_java_char(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return true;
}

}  // namespace fernwick::nbt
