#pragma once

#include <optional>
#include <string>

#include "net/http/request_options.h"

namespace fernwick::social {

/// Whether the product account's token may travel to `url`: https, or plain http only to this
/// machine (localhost, 127.0.0.0/8, ::1). The token must not cross the network in clear.
bool may_carry_token(const std::string& url);

/// Sets the request's bearer token when there is one. A token for a URL that may not carry it
/// is refused before anything is sent: SocialError "{context}: the account token is sent only
/// over https, not to {scheme}://{host}".
void with_optional_bearer(net::http::RequestOptions& options,
                          const std::optional<std::string>& token);

}  // namespace fernwick::social
