/*
 * Trades a Microsoft access token for a game services login in three requests, each fed by the
 * answer before it. xbox_minecraft_login runs the chain and login_with_xbox sends its last
 * request.
 */
#include "accounts/microsoft/minecraft_login.h"

#include <fmt/format.h>

#include "accounts/microsoft/credential_errors.h"
#include "accounts/microsoft/error_hints.h"
#include "accounts/microsoft/xbox_request.h"
#include "net/http/request.h"

namespace fernwick::accounts::microsoft {
namespace {

struct LoginBody {
  std::string identity_token;
};

}  // namespace
}  // namespace fernwick::accounts::microsoft

// An explicit specialization has to stand in a namespace that encloses serde, so the accounts
// namespace is closed and opened again around it. It must also come before the first use of
// LoginBody as a JSON body.
template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::LoginBody> {
  static constexpr std::string_view name = "LoginBody";
  static constexpr auto fields =
      std::tuple{field("identityToken", &fernwick::accounts::microsoft::LoginBody::identity_token)};
};

namespace fernwick::accounts::microsoft {

// The endpoints are held by reference across the suspension, so the caller must keep them alive
// until the coroutine ends; the strings are owned by its frame.
boost::asio::awaitable<MinecraftLoginAnswer> login_with_xbox(const MicrosoftEndpoints& endpoints,
                                                             std::string user_hash,
                                                             std::string xsts_token) {
  const LoginBody body{fmt::format("XBL3.0 x={};{}", user_hash, xsts_token)};
  auto options = net::http::new_request_options(
      "POST", endpoints.game_services + "/authentication/login_with_xbox");
  options.context = "Minecraft login";
  options.with_header("accept", "application/json").with_json_body(body);
  options.hint = &minecraft_login_error_message;
  try {
    co_return co_await net::http::request_json<MinecraftLoginAnswer>(std::move(options));
  } catch (const net::http::HttpRequestError& failure) {
    // Replaces the error with the result of without_body; exceptions of other types pass through
    // unchanged.
    throw without_body(failure);
  }
}

boost::asio::awaitable<MinecraftLoginAnswer> xbox_minecraft_login(
    const MicrosoftEndpoints& endpoints, std::string microsoft_access_token) {
  const XboxToken user =
      co_await xbox_request(xbox_user_authenticate(endpoints, microsoft_access_token));
  // The user hash and the token sent in the last step both come from this one answer.
  XboxToken xsts = co_await xbox_request(xsts_authorize(endpoints, user.token));
  co_return co_await login_with_xbox(endpoints, std::move(xsts.user_hash), std::move(xsts.token));
}

}  // namespace fernwick::accounts::microsoft
