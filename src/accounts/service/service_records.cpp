/*
 * Turns answers of the account service into account records, and those into the page's view. The
 * helpers keep no state and form a chain: a token answer becomes a session, and the id found in an
 * access token can start a new profile.
 */
#include "accounts/service/service_records.h"

#include "accounts/microsoft/credential_errors.h"
#include "accounts/records/base64url.h"
#include "net/http/request.h"
#include "serde/error.h"
#include "serde/json.h"
#include "serde/value.h"

namespace fernwick::accounts::service {

boost::asio::awaitable<TokenResponse> request_tokens(net::http::RequestOptions options) {
  // Replaces HttpRequestError alone; other exceptions pass through unchanged.
  try {
    co_return co_await net::http::request_json<TokenResponse>(std::move(options));
  } catch (const net::http::HttpRequestError& failure) {
    throw microsoft::without_body(failure);
  }
}

records::FernwickSession session_from_token_response(const TokenResponse& answer) {
  // Both token texts are plain strings in the answer, so the resulting session never counts as
  // empty.
  return records::FernwickSession{answer.access_token, answer.expires_at, answer.refresh_token,
                                  answer.refresh_token_expires_at};
}

FernwickAccount fernwick_account_view(const records::FernwickProfile& profile) {
  return FernwickAccount{profile.unique_id.to_string(), profile.username, profile.email};
}

records::FernwickProfile new_fernwick_profile(records::Uuid id, std::string nickname) {
  records::FernwickProfile profile;
  profile.username = std::move(nickname);
  profile.unique_id = id;
  profile.created_at = records::now_utc();
  return profile;
}

std::optional<records::Uuid> access_token_subject(std::string_view access_token) {
  const auto first = access_token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  // A dot at the very end is fine: first + 1 then equals the length, and substr gives an empty
  // view.
  std::string_view payload = access_token.substr(first + 1);
  // Without a second dot, find gives npos and the rest is kept, so "a.b" and "a.b.c" both yield
  // "b".
  payload = payload.substr(0, payload.find('.'));
  const auto bytes = records::decode_base64url(payload);
  if (!bytes) return std::nullopt;
  try {
    const serde::Value claims = serde::parse_value(*bytes);
    const serde::Value* sub = claims.find("sub");
    if (sub == nullptr) return std::nullopt;
    return serde::from_value<records::Uuid>(*sub);
  } catch (const serde::Error&) {
    return std::nullopt;
  }
}

}  // namespace fernwick::accounts::service
