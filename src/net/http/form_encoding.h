#pragma once

#include <string>
#include <string_view>

#include "net/http/transfer.h"

namespace fernwick::net::http {

/// application/x-www-form-urlencoded: letters, digits and * - . _ stay, the blank becomes +,
/// every other byte %XX with upper-case digits; pairs joined as name=value with &.
std::string form_urlencode(const HeaderList& pairs);

/// The URL with the pairs added to its query (form-url-encoded), before any fragment; the
/// URL itself is left as written.
std::string append_query(std::string_view url, const HeaderList& pairs);

}  // namespace fernwick::net::http
