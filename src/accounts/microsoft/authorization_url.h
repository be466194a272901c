#pragma once

#include <string>
#include <string_view>

namespace fernwick::accounts::microsoft {

/// What an authorization address is made of.
struct AuthorizationRequest {
  std::string_view authorize_endpoint;
  std::string_view client_id;
  std::string_view state;
  std::string_view code_challenge;
  std::string_view redirect_uri;
};

/// The endpoint with the query response_type=code, client_id, state, code_challenge,
/// code_challenge_method=S256, redirect_uri and scope, in this order, form-url-encoded.
std::string authorization_url(const AuthorizationRequest& request);

/// "http://127.0.0.1:{port}/callback": the listener's own address, so the browser cannot be
/// sent to another local service that answers on "localhost".
std::string callback_redirect_uri(unsigned short port);

}  // namespace fernwick::accounts::microsoft
