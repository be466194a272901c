#pragma once

#include <string>
#include <string_view>

namespace fernwick::util::text {

/// Percent-encodes every byte except the unreserved characters of RFC 3986 (A-Z a-z 0-9 - . _ ~),
/// with upper-case hexadecimal digits. Used for names placed in URL paths and queries.
std::string url_encode(std::string_view text);

/// Decodes "%XY" (two hexadecimal digits of either case) into its byte; any other "%" stays as it
/// is and "+" is not a space. The result is raw bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace fernwick::util::text
