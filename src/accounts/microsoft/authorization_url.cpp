/*
 * Builds the address that opens a Microsoft sign-in in the browser and the loopback address the
 * browser is sent back to.
 */
#include "accounts/microsoft/authorization_url.h"

#include <fmt/format.h>

#include "accounts/microsoft/endpoints.h"
#include "net/http/form_encoding.h"

namespace fernwick::accounts::microsoft {

// S256 announces a SHA-256 challenge, so the caller must pass the encoded hash of its verifier and
// not the verifier itself.
std::string authorization_url(const AuthorizationRequest& request) {
  return net::http::append_query(request.authorize_endpoint,
                                 {{"response_type", "code"},
                                  {"client_id", std::string(request.client_id)},
                                  {"state", std::string(request.state)},
                                  {"code_challenge", std::string(request.code_challenge)},
                                  {"code_challenge_method", "S256"},
                                  {"redirect_uri", std::string(request.redirect_uri)},
                                  {"scope", std::string(kScopes)}});
}

std::string callback_redirect_uri(unsigned short port) {
  return fmt::format("http://127.0.0.1:{}/callback", port);
}

}  // namespace fernwick::accounts::microsoft
