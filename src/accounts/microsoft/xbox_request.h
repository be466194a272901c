#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "accounts/microsoft/endpoints.h"

namespace fernwick::accounts::microsoft {

/// One prepared Xbox Live authentication request: where it goes and its JSON body
/// {"Properties": ..., "RelyingParty": ..., "TokenType": "JWT"}.
struct XboxRequest {
  std::string url;
  std::string body_json;
};

/// User authentication: trades the Microsoft access token for an Xbox user token.
XboxRequest xbox_user_authenticate(const MicrosoftEndpoints& endpoints,
                                   std::string_view microsoft_access_token);

/// XSTS authorization for the game services: trades the user token for an XSTS token.
XboxRequest xsts_authorize(const MicrosoftEndpoints& endpoints, std::string_view user_token);

/// What a successful Xbox request yields.
struct XboxToken {
  std::string token;
  std::string user_hash;
};

/// Sends one Xbox request (label "Xbox sign-in", hint xsts_error_message). Throws
/// net::http::HttpRequestError with the body withheld, or SignInError
/// "Xbox response contained no user hash (xui)".
boost::asio::awaitable<XboxToken> xbox_request(XboxRequest request);

}  // namespace fernwick::accounts::microsoft
