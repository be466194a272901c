/*
 * Encodes name and value pairs as form data and adds them to URLs. form_urlencode escapes both
 * parts of a pair through encode_into, and append_query puts the result between the existing query
 * and the fragment.
 */
#include "net/http/form_encoding.h"

namespace fernwick::net::http {
namespace {

void encode_into(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Reading the bytes as unsigned keeps both hex indexes within 0-15; byte 0xE9 gives %E9.
  for (unsigned char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '*' || c == '-' || c == '.' || c == '_';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
}

}  // namespace

std::string form_urlencode(const HeaderList& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // A pair with an empty name still leaves "=" behind, so the next one gets its "&".
    if (!out.empty()) out.push_back('&');
    encode_into(out, name);
    out.push_back('=');
    encode_into(out, value);
  }
  return out;
}

std::string append_query(std::string_view url, const HeaderList& pairs) {
  if (pairs.empty()) return std::string(url);
  const auto hash = url.find('#');
  std::string_view before = url.substr(0, hash);
  std::string_view fragment =
      hash == std::string_view::npos ? std::string_view() : url.substr(hash);
  std::string out(before);
  // A "?" inside the fragment does not count as the start of a query.
  if (before.find('?') == std::string_view::npos) {
    out.push_back('?');
  } else if (!before.ends_with('?') && !before.ends_with('&')) {
    out.push_back('&');
  }
  out += form_urlencode(pairs);
  out += fragment;
  return out;
}

}  // namespace fernwick::net::http
