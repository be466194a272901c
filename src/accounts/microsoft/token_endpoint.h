#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "accounts/microsoft/endpoints.h"
#include "accounts/microsoft/wire_records.h"

namespace fernwick::accounts::microsoft {

/// The refresh-token grant at Microsoft's token endpoint (label "Token refresh", form body
/// client_id, grant_type, refresh_token). Throws net::http::HttpRequestError with the body
/// withheld.
boost::asio::awaitable<OAuthTokenAnswer> refresh_microsoft_token(
    const MicrosoftEndpoints& endpoints, std::string client_id, std::string refresh_token);

/// What the authorization-code grant sends besides the code.
struct CodeExchange {
  std::string client_id;
  std::string code;
  std::string code_verifier;
  std::string redirect_uri;
};

/// The authorization-code grant with PKCE (label "Token exchange"): sent once, 30-second limit,
/// redirects not followed. Throws net::http::HttpRequestError with the body withheld.
boost::asio::awaitable<OAuthTokenAnswer> exchange_code(const MicrosoftEndpoints& endpoints,
                                                       CodeExchange exchange);

}  // namespace fernwick::accounts::microsoft
