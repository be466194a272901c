/*
 * Checks, repairs, decodes and encodes UTF-8, and trims, splits and compares text. One scanner
 * judges what a well-formed sequence is; validation, repair, the search for a cut-off tail and
 * code point decoding all rest on it, and the white space functions rest on that decoding in turn.
 * One encoder writes the code points that come from UTF-16 or stand in for bad input. The
 * functions that return views point into the caller's text, which must outlive them.
 */
#include "util/text/utf8.h"

#include <array>

namespace fernwick::util::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed prefix of the sequence starting at pos: the full sequence length
// when it is complete, otherwise the number of bytes that still fit a valid sequence (at least 1),
// which is what one U+FFFD replaces.
struct Scan {
  std::size_t length;
  bool valid;
  char32_t code_point;
};

// Needs pos to be inside the text. The length is at least 1 even for bad input, so loops that add
// it always move on.
Scan scan(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {1, true, b0};
  std::size_t need = 0;
  char32_t cp = 0;
  // These bounds apply to the second byte, which alone decides whether a sequence is overlong, a
  // surrogate or out of range.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F;
    // After E0 a smaller second byte would encode a value below U+0800, which fits in two bytes;
    // after ED a larger one would give a surrogate.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07;
    // After F0 a smaller second byte would encode a value below U+10000; after F4 a larger one
    // would pass U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte, or a byte that can begin nothing, is bad on its own.
    return {1, false, 0};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // The text ends inside the sequence: i is the number of bytes present, which
    // unfinished_utf8_tail relies on.
    if (pos + i >= s.size()) return {i, false, 0};
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (b < lo || b > hi) return {i, false, 0};
    lo = 0x80;
    hi = 0xBF;
    // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC, the euro sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {need + 1, true, cp};
}

}  // namespace

// Each continuation byte carries six bits, the lead byte the rest: U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view without_utf8_bom(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
  return text;
}

std::size_t unfinished_utf8_tail(std::string_view bytes) {
  // A sequence is at most four bytes: its first byte is among the last three.
  const std::size_t earliest = bytes.size() < 3 ? 0 : bytes.size() - 3;
  // The test happens before the decrement, so pos never wraps below zero, and empty input skips
  // the loop.
  for (std::size_t pos = bytes.size(); pos-- > earliest;) {
    const auto first = static_cast<unsigned char>(bytes[pos]);
    if ((first & 0xC0) == 0x80) continue;  // a continuation
    if (first < 0xC2 || first > 0xF4) return 0;  // no sequence begins so
    // Trailing E2 82 gives 2, since a third byte could finish it; trailing F0 80 gives 0, since 80
    // cannot follow F0.
    const Scan s = scan(bytes, pos);
    // Cut short by the end of the bytes rather than by a byte that does not fit.
    return !s.valid && pos + s.length == bytes.size() ? bytes.size() - pos : 0;
  }
  // Three continuation bytes in a row end either a complete four-byte character or bad bytes, so
  // nothing is pending.
  return 0;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a first guess: a replaced single byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Scan s = scan(bytes, pos);
    if (s.valid) {
      out.append(bytes.substr(pos, s.length));
    } else {
      append_utf8(out, kReplacement);
    }
    pos += s.length;
  }
  return out;
}

void append_utf16(std::string& out, std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // The increment consumes the low surrogate: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
  }
}

std::string utf16_lossy(std::string_view bytes, bool big_endian) {
  // Reads the bytes at pos and pos + 1, so callers check the range first. Building units from
  // bytes needs no alignment and does not depend on the machine's byte order.
  auto unit_at = [&](std::size_t pos) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[pos]);
    const auto second = static_cast<unsigned char>(bytes[pos + 1]);
    return big_endian ? (first << 8) | second : (second << 8) | first;
  };
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  for (; pos + 1 < bytes.size(); pos += 2) {
    const char32_t unit = unit_at(pos);
    // A pair needs four bytes from pos; a high surrogate without a complete unit after it is
    // replaced below.
    if (unit >= 0xD800 && unit <= 0xDBFF && pos + 3 < bytes.size()) {
      const char32_t low = unit_at(pos + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        // Together with the loop's step this passes both units. A unit that is no low surrogate is
        // not skipped but read again on its own.
        pos += 2;
        continue;
      }
    }
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  if (pos < bytes.size()) append_utf8(out, kReplacement);
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Scan s = scan(bytes, pos);
    if (!s.valid) return false;
    pos += s.length;
  }
  return true;
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const Scan s = scan(text, pos);
  // Since pos stays put, a caller that loops must step over the bad byte itself, as the two
  // functions below do.
  if (!s.valid) return std::nullopt;
  pos += s.length;
  return s.code_point;
}

bool is_unicode_whitespace(char32_t c) {
  static constexpr std::array<char32_t, 25> kWhiteSpace = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t w : kWhiteSpace) {
    if (w == c) return true;
  }
  return false;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  std::size_t pos = 0;
  bool seen_content = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const auto cp = next_code_point(text, pos);
    if (!cp) {
      ++pos;  // an invalid byte is content, never white space
    }
    if (cp && is_unicode_whitespace(*cp)) continue;
    if (!seen_content) begin = at;
    seen_content = true;
    // Moves only past content, so inner blanks stay and trailing ones fall outside: " a b " gives
    // "a b".
    end = pos;
  }
  // An empty view that still points at the end of the text, unlike the null view trim_any_of
  // returns.
  if (!seen_content) return text.substr(text.size());
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_unicode_whitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  // npos means that no piece is open; otherwise this is where the current piece began.
  std::size_t start = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const auto cp = next_code_point(text, pos);
    // A bad byte advances by one and belongs to a piece, so it never separates two.
    if (!cp) ++pos;
    const bool space = cp && is_unicode_whitespace(*cp);
    if (space && start != std::string_view::npos) {
      pieces.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = at;
    }
  }
  // Text that does not end in white space leaves its last piece open.
  if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  return pieces;
}

std::string_view trim_any_of(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  // Lower-casing keeps the length, so unequal sizes settle the answer before two copies are made.
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

}  // namespace fernwick::util::text
