#include "util/text/unicode_case.h"

#include <locale.h>

#include <cwctype>

#include "util/text/utf8.h"

namespace fernwick::util::text {
namespace {

/// The character classes of C.UTF-8 cover the whole of Unicode, independent of the user's locale.
locale_t unicode_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

bool is_unicode_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  const locale_t locale = unicode_locale();
  return locale != static_cast<locale_t>(0) && iswalnum_l(static_cast<wint_t>(c), locale) != 0;
}

std::string unicode_lower(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  const locale_t locale = unicode_locale();
  std::string out;
  out.reserve(valid.size());
  for (std::size_t pos = 0; pos < valid.size();) {
    const auto c = next_code_point(valid, pos);
    if (!c) break;
    char32_t lower = *c;
    if (lower < 0x80) {
      if (lower >= 'A' && lower <= 'Z') lower += 32;
    } else if (locale != static_cast<locale_t>(0)) {
      lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(lower), locale));
    }
    append_utf8(out, lower);
  }
  return out;
}

}  // namespace fernwick::util::text
