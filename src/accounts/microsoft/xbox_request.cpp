/*
 * Prepares and sends the two Xbox steps between the Microsoft token and the game login. The
 * builders do no I/O: they fill a common body template and return an address with its JSON text.
 * The token from sending the first request goes into xsts_authorize, and sending that second
 * request yields the XSTS token and the user hash. Both sends go through xbox_request, so they
 * share its error handling.
 */
#include "accounts/microsoft/xbox_request.h"

#include <vector>

#include "accounts/microsoft/credential_errors.h"
#include "accounts/microsoft/error_hints.h"
#include "accounts/microsoft/wire_records.h"
#include "net/http/request.h"
#include "serde/json.h"

namespace fernwick::accounts::microsoft {
namespace {

// The defaults are the constant part of the body; only the ticket is set for each request.
struct UserProperties {
  std::string auth_method = "RPS";
  std::string site_name{kXboxSiteName};
  std::string rps_ticket;
};

struct XstsProperties {
  std::string sandbox_id = "RETAIL";
  // The service expects an array, even though xsts_authorize puts just one token in it.
  std::vector<std::string> user_tokens;
};

// The envelope is the same for both steps; only the properties type and the relying party vary.
template <class Properties>
struct XboxBody {
  Properties properties;
  std::string relying_party;
  std::string token_type = "JWT";
};

}  // namespace
}  // namespace fernwick::accounts::microsoft

namespace ms = fernwick::accounts::microsoft;

// The specializations must come before the to_json calls below and cannot be declared inside the
// accounts namespace, which is why it is closed above and opened again afterwards.
template <>
struct fernwick::serde::Record<ms::UserProperties> {
  static constexpr std::string_view name = "UserProperties";
  static constexpr auto fields = std::tuple{field("AuthMethod", &ms::UserProperties::auth_method),
                                            field("SiteName", &ms::UserProperties::site_name),
                                            field("RpsTicket", &ms::UserProperties::rps_ticket)};
};

template <>
struct fernwick::serde::Record<ms::XstsProperties> {
  static constexpr std::string_view name = "XstsProperties";
  static constexpr auto fields = std::tuple{field("SandboxId", &ms::XstsProperties::sandbox_id),
                                            field("UserTokens", &ms::XstsProperties::user_tokens)};
};

// A partial specialization, so one field list serves both bodies.
template <class P>
struct fernwick::serde::Record<ms::XboxBody<P>> {
  static constexpr std::string_view name = "XboxRequestBody";
  static constexpr auto fields = std::tuple{field("Properties", &ms::XboxBody<P>::properties),
                                            field("RelyingParty", &ms::XboxBody<P>::relying_party),
                                            field("TokenType", &ms::XboxBody<P>::token_type)};
};

namespace fernwick::accounts::microsoft {

XboxRequest xbox_user_authenticate(const MicrosoftEndpoints& endpoints,
                                   std::string_view microsoft_access_token) {
  XboxBody<UserProperties> body;
  // The ticket is the access token behind a fixed prefix: "abc" is sent as "d=abc".
  body.properties.rps_ticket = "d=" + std::string(microsoft_access_token);
  body.relying_party = std::string(kXboxRelyingParty);
  return {endpoints.xbox_user + "/user/authenticate", serde::to_json(body)};
}

XboxRequest xsts_authorize(const MicrosoftEndpoints& endpoints, std::string_view user_token) {
  XboxBody<XstsProperties> body;
  body.properties.user_tokens.emplace_back(user_token);
  // The relying party names the service that the token is issued for, so it differs from the one
  // in the user authentication.
  body.relying_party = std::string(kGameServicesRelyingParty);
  return {endpoints.xsts + "/xsts/authorize", serde::to_json(body)};
}

boost::asio::awaitable<XboxToken> xbox_request(XboxRequest request) {
  auto options = net::http::new_request_options("POST", std::move(request.url));
  options.context = "Xbox sign-in";
  options.with_header("accept", "application/json").with_json_text(std::move(request.body_json));
  options.hint = &xsts_error_message;
  // Declared outside the try block because the claims are checked after it.
  XboxTokenAnswer answer;
  try {
    answer = co_await net::http::request_json<XboxTokenAnswer>(std::move(options));
  } catch (const net::http::HttpRequestError& failure) {
    throw without_body(failure);
  }
  // Calling front() on an empty vector is undefined, so this check must stay ahead of the return.
  if (answer.display_claims.xui.empty())
    throw SignInError("Xbox response contained no user hash (xui)");
  co_return XboxToken{std::move(answer.token), std::move(answer.display_claims.xui.front().uhs)};
}

}  // namespace fernwick::accounts::microsoft
