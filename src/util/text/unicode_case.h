#pragma once

#include <string>
#include <string_view>

namespace fernwick::util::text {

/// Whether the code point is a letter or digit of any script.
bool is_unicode_alphanumeric(char32_t c);

/// Whether the code point has the Unicode Alphabetic property (letters, letter numbers and the
/// marks that combine with letters; not digits, blanks, punctuation or symbols).
bool is_unicode_alphabetic(char32_t c);

/// The text in lower case by the full Unicode mapping, independent of any language ("İ" becomes
/// "i" followed by a combining dot, "Σ" at the end of a word "ς"); ill-formed bytes become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace fernwick::util::text
