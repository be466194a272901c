/*
 * Classifies code points and lower-cases text by Unicode rules whatever the user's locale. The
 * alphanumeric test asks the C library through a fixed locale, while the alphabetic test and the
 * lower-casing use ICU. Non-ASCII text is repaired to valid UTF-8, converted to UTF-16, mapped and
 * converted back.
 */
#include "util/text/unicode_case.h"

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cwctype>
#include <vector>

#include "util/text/utf8.h"

namespace fernwick::util::text {
namespace {

/// The character classes of C.UTF-8 cover the whole of Unicode, independent of the user's locale.
locale_t unicode_locale() {
  // Created once and kept for the life of the process; null if the system lacks this locale, which
  // callers must check.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::vector<UChar> to_utf16(const std::string& valid) {
  // A UTF-8 byte yields at most one UTF-16 unit, so this always fits, with one unit over for the
  // terminator.
  std::vector<UChar> units(valid.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, valid.data(),
                static_cast<int32_t>(valid.size()), &status);
  // A failed conversion yields empty text; ICU fails on ill-formed input, hence the need for valid
  // UTF-8.
  units.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return units;
}

std::string to_utf8(const std::vector<UChar>& units) {
  // A unit needs at most three bytes, and a surrogate pair four for its two units, so the buffer
  // cannot be too small.
  std::string out(units.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, units.data(),
              static_cast<int32_t>(units.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

// Full lower-case mapping of UTF-16 text in the root locale; a mapping may lengthen the text,
// so a second pass gets the size the first one asked for.
std::vector<UChar> lower_utf16(const std::vector<UChar>& source) {
  std::vector<UChar> lower(source.size() + 8);
  for (int pass = 0; pass < 2; ++pass) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), source.data(),
                     static_cast<int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU still returns the full length needed, which sizes the second pass.
      lower.resize(static_cast<std::size_t>(length));
      continue;
    }
    lower.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return lower;
  }
  return {};
}

}  // namespace

bool is_unicode_alphanumeric(char32_t c) {
  // Setting bit 0x20 folds capitals onto small letters ('A' 0x41 becomes 0x61) and brings no other
  // ASCII character into that range.
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  const locale_t locale = unicode_locale();
  // Without the locale, every character beyond ASCII counts as not alphanumeric.
  return locale != static_cast<locale_t>(0) && iswalnum_l(static_cast<wint_t>(c), locale) != 0;
}

bool is_unicode_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

std::string unicode_lower(std::string_view text) {
  // Pure ASCII needs no conversion, and its lower case has the same length.
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }
  return to_utf8(lower_utf16(to_utf16(utf8_lossy(text))));
}

}  // namespace fernwick::util::text
