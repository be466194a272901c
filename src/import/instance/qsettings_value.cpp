/*
 * Reads INI text in two steps: one function cuts the text into logical lines, the other decodes
 * the raw value of such a line. Both track double quotes and backslashes by the same rules, so a
 * line break that is quoted or escaped stays inside its line until the value is decoded. The lines
 * are views into the caller's text, which must outlive them.
 */
#include "import/instance/qsettings_value.h"

#include <algorithm>
#include <array>

#include "util/text/utf8.h"

namespace fernwick::import::instance {
namespace {

bool is_line_break(char c) { return c == '\n' || c == '\r'; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_whitespace(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

/// Past a line break at `i`: "\r\n" and "\n\r" count as one.
std::size_t past_line_break(std::string_view text, std::size_t i) {
  const char first = text[i++];
  // Two equal breaks, such as "\n\n", are two line ends, so only a differing second character is
  // taken along. The caller must pass an `i` that is at a line break.
  if (i < text.size() && is_line_break(text[i]) && text[i] != first) ++i;
  return i;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::array<std::pair<char, char>, 11> kEscapes{{{'a', '\a'},
                                                          {'b', '\b'},
                                                          {'f', '\f'},
                                                          {'n', '\n'},
                                                          {'r', '\r'},
                                                          {'t', '\t'},
                                                          {'v', '\v'},
                                                          {'"', '"'},
                                                          {'?', '?'},
                                                          {'\'', '\''},
                                                          {'\\', '\\'}}};

/// QSettings writes a text that begins with "@" as "@@..." and keeps "@Name(...)" for values
/// of other types; the two that hold a text give it back.
void read_typed_text(std::string& text) {
  if (text.empty() || text.front() != '@') return;
  if (text.back() == ')') {
    for (const std::string_view type : {"@String(", "@ByteArray("}) {
      if (text.starts_with(type)) {
        // "@String(abc)" has 12 characters: 8 of prefix and 1 of closing bracket leave the 3 of
        // "abc".
        text = text.substr(type.size(), text.size() - type.size() - 1);
        return;
      }
    }
    if (text == "@Invalid()") {
      text.clear();
      return;
    }
  }
  // Only one "@" goes: "@@home" becomes "@home".
  if (text.starts_with("@@")) text.erase(0, 1);
}

}  // namespace

std::vector<std::string_view> qsettings_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  bool quoted = false;
  const auto end_line = [&](std::size_t end) {
    // Blank pieces are dropped here, which also absorbs the empty piece between the "\r" and "\n"
    // of one line end.
    if (const auto line = trim_whitespace(text.substr(start, end - start)); !line.empty()) {
      lines.push_back(line);
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // The character after a backslash is skipped unseen, so \" does not toggle the quotes and an
    // escaped line break does not end the line.
    if (c == '\\') {
      ++i;
      if (i < text.size()) i = is_line_break(text[i]) ? past_line_break(text, i) : i + 1;
    } else if (c == '"') {
      quoted = !quoted;
      ++i;
    } else if (!quoted && (is_line_break(c) || c == ';')) {
      end_line(i);
      if (c == ';') {
        while (i < text.size() && !is_line_break(text[i])) ++i;
      }
      start = ++i;
    } else {
      ++i;
    }
  }
  end_line(text.size());
  return lines;
}

std::string qsettings_value(std::string_view raw) {
  std::string out;
  std::u16string units;  // hexadecimal and octal escapes in a row: UTF-16 code units
  std::size_t kept = 0;  // trailing spaces before this point came from escapes
  bool any_quotes = false;
  bool quoted = false;
  // Text decoded from escapes moves `kept` forward, so the trimming at the end cannot remove it.
  // Call this before adding anything else to `out`, or the characters change order.
  const auto flush = [&] {
    if (units.empty()) return;
    util::text::append_utf16(out, units);
    units.clear();
    kept = out.size();
  };
  const auto skip_spaces = [&](std::size_t i) {
    while (i < raw.size() && is_space(raw[i])) ++i;
    return i;
  };
  std::size_t i = skip_spaces(0);
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '"') {
      any_quotes = true;
      quoted = !quoted;
      // Spaces after a closing quote are skipped, so `"a" b` reads as "ab". Inside quotes spaces
      // are kept.
      i = quoted ? i + 1 : skip_spaces(i + 1);
      continue;
    }
    if (c != '\\') {
      // Copies a run up to the next quote or backslash. The current character is neither, so the
      // loop moves on by at least one.
      const auto end = std::min(raw.find_first_of("\\\"", i), raw.size());
      flush();
      out.append(raw.substr(i, end - i));
      i = end;
      continue;
    }
    if (++i == raw.size()) break;
    const char escaped = raw[i++];
    if (escaped == 'x' || (escaped >= '0' && escaped <= '7')) {
      const int base = escaped == 'x' ? 16 : 8;
      char16_t unit = escaped == 'x' ? 0 : static_cast<char16_t>(escaped - '0');
      bool digits = escaped != 'x';
      // Takes as many digits as the base allows, not a fixed number: \x41 gives 4 * 16 + 1 = 65,
      // and \101 gives (1 * 8 + 0) * 8 + 1 = 65. Longer numbers keep their low 16 bits.
      for (int d; i < raw.size() && (d = hex_digit(raw[i])) >= 0 && d < base; ++i) {
        unit = static_cast<char16_t>(unit * base + d);
        digits = true;
      }
      // An "x" without digits falls through to the table below, matches nothing there and adds
      // nothing.
      if (digits) {
        units += unit;
        continue;
      }
    }
    flush();
    if (is_line_break(escaped)) {
      // `i` is already past the break's first character, so step back to let a two-character break
      // be skipped as one. The break itself adds nothing.
      i = past_line_break(raw, i - 1);
    } else {
      for (const auto& [name, character] : kEscapes) {
        if (escaped == name) out += character;
      }
    }
    kept = out.size();  // any other escaped character stands for nothing
  }
  flush();
  // For `a\t` followed by two plain spaces, `kept` is 2, so the spaces go and the tab stays. One
  // quote anywhere in the value turns this trimming off.
  if (!any_quotes) {
    while (out.size() > kept && is_space(out.back())) out.pop_back();
  }
  // Runs last, because the "@" forms are recognised in the decoded text, not in the raw one.
  read_typed_text(out);
  return out;
}

}  // namespace fernwick::import::instance
