#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "accounts/records/account_records.h"
#include "net/http/request_options.h"
#include "serde/record.h"

namespace fernwick::accounts::service {

/// Answer of the account service's token endpoint, to the code and the refresh grant alike.
struct TokenResponse {
  std::string access_token;
  records::UtcNanos expires_at{};
  std::string refresh_token;
  records::UtcNanos refresh_token_expires_at{};
};

/// Answer of the account service's "/me".
struct MeResponse {
  std::string nickname;
  std::optional<std::string> email;
};

/// identity.json, the older file that held the product session on its own.
struct LegacyIdentityFile {
  std::optional<std::string> access_token;
  std::optional<records::UtcNanos> access_token_expires_at;
  std::optional<std::string> refresh_token;
  std::optional<records::UtcNanos> refresh_token_expires_at;
  std::optional<std::string> nickname;
  std::optional<std::string> email;
};

/// Answer of the skins service's game-session request for the product account.
struct GameSession {
  std::string access_token;
  std::string uuid;
  std::string name;
};

/// The product account as the page sees it.
struct FernwickAccount {
  std::string id;
  std::string nickname;
  std::optional<std::string> email;
};

/// A token answer of the account service, read with the body of any failure withheld: the
/// answer carries the tokens, and error texts are logged and shown.
boost::asio::awaitable<TokenResponse> request_tokens(net::http::RequestOptions options);

/// The four session values from a token answer.
records::FernwickSession session_from_token_response(const TokenResponse& answer);

/// The page's view of the product account.
FernwickAccount fernwick_account_view(const records::FernwickProfile& profile);

/// A new product account: never played, no e-mail, empty session.
records::FernwickProfile new_fernwick_profile(records::Uuid id, std::string nickname);

/// The account id in an access token: the "sub" claim (a UUID text) of its payload, the second
/// "."-separated part as unpadded base64url JSON. The signature is not checked (the token comes
/// straight from the service over its own connection). None when any of this fails.
std::optional<records::Uuid> access_token_subject(std::string_view access_token);

}  // namespace fernwick::accounts::service

template <>
struct fernwick::serde::Record<fernwick::accounts::service::TokenResponse> {
  using T = fernwick::accounts::service::TokenResponse;
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields =
      std::tuple{field("accessToken", &T::access_token), field("expiresAt", &T::expires_at),
                 field("refreshToken", &T::refresh_token),
                 field("refreshTokenExpiresAt", &T::refresh_token_expires_at)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::service::MeResponse> {
  using T = fernwick::accounts::service::MeResponse;
  static constexpr std::string_view name = "MeResponse";
  static constexpr auto fields =
      std::tuple{field("nickname", &T::nickname), field("email", &T::email)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::service::LegacyIdentityFile> {
  using T = fernwick::accounts::service::LegacyIdentityFile;
  static constexpr std::string_view name = "LegacyIdentityFile";
  static constexpr auto fields =
      std::tuple{field("access_token", &T::access_token),
                 field("access_token_expires_at", &T::access_token_expires_at),
                 field("refresh_token", &T::refresh_token),
                 field("refresh_token_expires_at", &T::refresh_token_expires_at),
                 field("nickname", &T::nickname),
                 field("email", &T::email)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::service::GameSession> {
  using T = fernwick::accounts::service::GameSession;
  static constexpr std::string_view name = "GameSession";
  static constexpr auto fields = std::tuple{field("access_token", &T::access_token),
                                            field("uuid", &T::uuid), field("name", &T::name)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::service::FernwickAccount> {
  using T = fernwick::accounts::service::FernwickAccount;
  static constexpr std::string_view name = "FernwickAccount";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("nickname", &T::nickname), field("email", &T::email)};
};
