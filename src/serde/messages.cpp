/*
 * Composes the wording of read errors as plain strings, without positions. The kind functions
 * render what was found, and the result goes into invalid_type or invalid_value ahead of the
 * expected text. Reader combines them in this way and adds line and column itself. No state is
 * kept between calls.
 */
#include "serde/messages.h"

#include <cstdio>

namespace fernwick::serde::msg {
namespace {

void append_escaped_char(std::string& out, unsigned code) {
  switch (code) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  // The longest result for a 32-bit code is 12 characters plus the terminator, so nothing is cut
  // off.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", code);
  out += buffer;
}

}  // namespace

std::string kind_string(std::string_view text) {
  std::string out = "string \"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // U+0080 to U+009F are control characters too.
      append_escaped_char(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      append_escaped_char(out, c);
    } else {
      // Longer UTF-8 sequences pass through here one byte at a time and come out intact.
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  return out;
}

std::string kind_unsigned(uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string kind_signed(int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string kind_float(double value) {
  std::string out = "floating point `";
  // append_double always writes a fraction or an exponent, so 1 shows as `1.0` and stays distinct
  // from an integer.
  append_double(out, value);
  out.push_back('`');
  return out;
}

// Number fills only the member that matches its kind, so the kind must be tested before a member
// is read.
std::string kind_number(const Number& number) {
  switch (number.kind) {
    case Number::Kind::Unsigned: return kind_unsigned(number.u);
    case Number::Kind::Signed: return kind_signed(number.i);
    case Number::Kind::Float: return kind_float(number.f);
  }
  return {};
}

std::string invalid_type(std::string_view kind, std::string_view expected) {
  std::string out = "invalid type: ";
  out.append(kind).append(", expected ").append(expected);
  return out;
}

std::string invalid_value(std::string_view kind, std::string_view expected) {
  std::string out = "invalid value: ";
  out.append(kind).append(", expected ").append(expected);
  return out;
}

std::string invalid_length(size_t length, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(length) + ", expected ";
  out.append(expected);
  return out;
}

std::string missing_field(std::string_view key) {
  std::string out = "missing field `";
  out.append(key).push_back('`');
  return out;
}

std::string duplicate_field(std::string_view key) {
  std::string out = "duplicate field `";
  out.append(key).push_back('`');
  return out;
}

// An empty list would give a bare "one of ", so unknown_variant handles that case before it calls
// here.
std::string one_of(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() == 1) return "`" + std::string(names[0]) + "`";
  if (names.size() == 2) {
    return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  }
  out = "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out.append("`").append(names[i]).append("`");
  }
  return out;
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> accepted) {
  std::string out = "unknown variant `";
  out.append(text).append("`, ");
  if (accepted.empty()) return out + "there are no variants";
  return out + "expected " + one_of(accepted);
}

std::string struct_with_elements(std::string_view name, size_t count) {
  std::string out = "struct ";
  // Only a count of 1 takes the singular; 0 gives "with 0 elements".
  out.append(name).append(" with ").append(std::to_string(count));
  out.append(count == 1 ? " element" : " elements");
  return out;
}

}  // namespace fernwick::serde::msg
