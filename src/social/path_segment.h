#pragma once

#include <string>
#include <string_view>

namespace fernwick::social {

/// An identifier from the page as one path segment of a request URL: every byte but the
/// unreserved ones percent-encoded, so "/", "?", "#", "%" and NUL cannot reach another path or
/// the query. An identifier that would still not name one thing (empty, "." or "..", which
/// clients and servers fold into the neighbouring path) is refused with SocialError
/// "{context}: invalid identifier \"{}\"".
std::string path_segment(std::string_view context, std::string_view identifier);

/// A segment already encoded by the caller, checked by the same rule.
std::string checked_segment(std::string_view context, std::string encoded);

}  // namespace fernwick::social
