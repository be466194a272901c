#include "import/instance/properties_file.h"

#include <charconv>
#include <optional>

#include "util/text/utf8.h"

namespace fernwick::import::instance {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trim_left(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_properties_blanks(std::string_view text) {
  text = trim_left(text);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Up to four characters as one hexadecimal UTF-16 unit ("+" allowed in front, as Java's
// Integer.parseInt does); nothing when they are no number.
std::optional<char16_t> hex_unit(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The whole piece must be digits: "00g1" is refused although "00" would parse. Four hexadecimal
  // digits at most come in, so the value fits a char16_t.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return static_cast<char16_t>(value);
}

void flush_units(std::u16string& units, std::string& out) {
  util::text::append_utf16(out, units);
  units.clear();
}

std::string unescape(std::string_view value) {
  std::string out;
  std::u16string units;  // \u escapes in a row, joined into characters together
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      flush_units(units, out);
      out += value[i];
      continue;
    }
    if (i + 1 == value.size()) break;  // a final backslash yields nothing
    const char next = value[++i];
    if (next == 'u') {
      // Takes fewer than four characters at the end of the value. They are consumed even when they
      // are no number, so a malformed escape vanishes whole.
      const std::string_view digits = value.substr(i + 1, 4);
      i += digits.size();
      if (const auto unit = hex_unit(digits)) units += *unit;
      continue;
    }
    flush_units(units, out);
    switch (next) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'f': out += '\f'; break;
      case 'r': out += '\r'; break;
      default: out += next; break;
    }
  }
  flush_units(units, out);
  return out;
}

}  // namespace

std::map<std::string, std::string, std::less<>> parse_properties(std::string_view text) {
  std::map<std::string, std::string, std::less<>> properties;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_left(line);
    if (line.empty() || line.front() == '#' || line.front() == '!') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // White space is trimmed before unescaping, so a leading tab written as \t survives, and
    // trailing blanks of the value stay. Keys are not unescaped.
    properties[std::string(trim_properties_blanks(line.substr(0, equals)))] =
        unescape(trim_left(line.substr(equals + 1)));
  }
  return properties;
}

}  // namespace fernwick::import::instance
