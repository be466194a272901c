/*
 * Turns UUIDs into text and back, for both the streaming reader and already parsed values. Parsing
 * strips an optional wrapper, checks the characters, then the length or the grouping, and converts
 * last, so the conversion needs no error path of its own.
 */
#include "serde/uuid.h"

#include "serde/hex_digits.h"

#include <vector>

namespace fernwick::serde {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `index` counts within the stripped text; adding `offset` and 1 gives the one-based position in
// the text as passed in. A bad first character after an opening brace is 0 + 1 + 1 = 2.
std::string bad_char(std::string_view text, size_t index, size_t offset) {
  std::string out =
      "invalid character: expected an optional prefix of `urn:uuid:` followed by "
      "[0-9a-fA-F-], found `";
  out.push_back(text[index]);
  out += "` at " + std::to_string(index + offset + 1);
  return out;
}

// Requires 32 digits that were already checked: the -1 of hex_digit would be folded into a byte
// unnoticed. "a5" becomes 10 * 16 + 5 = 165.
void fill(std::string_view digits, Uuid& out) {
  for (size_t i = 0; i < 16; ++i) {
    out.bytes[i] =
        static_cast<uint8_t>(hex_digit(digits[2 * i]) * 16 + hex_digit(digits[2 * i + 1]));
  }
}

std::string fail_message(std::string reason) { return "UUID parsing failed: " + reason; }

}  // namespace

std::string Uuid::to_string() const {
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    // At two digits per byte, hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

std::optional<Uuid> Uuid::parse(std::string_view text, std::string& error) {
  size_t offset = 0;
  if (text.starts_with("urn:uuid:")) {
    text.remove_prefix(9);
    offset = 9;
  } else if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    // Braces are removed only as a pair; a lone one stays in the text and fails the character
    // check below.
    text = text.substr(1, text.size() - 2);
    offset = 1;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-' && hex_digit(text[i]) < 0) {
      error = bad_char(text, i, offset);
      return std::nullopt;
    }
  }
  Uuid out;
  if (text.find('-') == std::string_view::npos) {
    // Empty text also ends up here and is reported as length 0.
    if (text.size() != 32) {
      error = "invalid length: expected length 32 for simple format, found " +
              std::to_string(text.size());
      return std::nullopt;
    }
    fill(text, out);
    return out;
  }
  std::vector<std::string_view> groups;
  // Empty groups count too: "a-" yields "a" and "", so a stray hyphen shows up as a wrong group
  // count or length.
  for (size_t start = 0;;) {
    const size_t dash = text.find('-', start);
    groups.push_back(
        text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (groups.size() != 5) {
    error = "invalid group count: expected 5, found " + std::to_string(groups.size());
    return std::nullopt;
  }
  // The lengths add up to 32, the number of digits fill() reads.
  constexpr size_t kLengths[] = {8, 4, 4, 4, 12};
  std::string digits;
  for (size_t g = 0; g < 5; ++g) {
    if (groups[g].size() != kLengths[g]) {
      error = "invalid group length in group " + std::to_string(g) + ": expected " +
              std::to_string(kLengths[g]) + ", found " + std::to_string(groups[g].size());
      return std::nullopt;
    }
    digits += groups[g];
  }
  fill(digits, out);
  return out;
}

void Codec<Uuid>::write(Writer& w, const Uuid& v) {
  w.put('"');
  w.raw(v.to_string());
  w.put('"');
}

void Codec<Uuid>::read(Reader& r, Uuid& out) {
  const int c = r.peek_ws();
  if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
  if (c != '"') r.invalid_type(kExpecting);
  std::string error;
  const auto parsed = Uuid::parse(r.read_string(), error);
  if (!parsed) r.fail_here(fail_message(error));
  out = *parsed;
}

void Codec<Uuid>::read(const Value& v, Uuid& out) {
  if (!v.is_string()) throw Error(msg::invalid_type(v.describe(), kExpecting));
  std::string error;
  const auto parsed = Uuid::parse(v.as_string(), error);
  if (!parsed) throw Error(fail_message(error));
  out = *parsed;
}

}  // namespace fernwick::serde
