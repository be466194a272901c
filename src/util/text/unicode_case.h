#pragma once

#include <string>
#include <string_view>

namespace fernwick::util::text {

/// Whether the code point is a letter or digit of any script.
bool is_unicode_alphanumeric(char32_t c);

/// The text with every code point mapped to its lower case (simple case mapping); ill-formed
/// bytes become U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace fernwick::util::text
