/*
 * Decides from the stored expiry times whether an account needs new tokens, and runs the renewal.
 * The refresh grant comes first, its access token feeds the Xbox and game login, and the lifetimes
 * of both answers are then turned into expiry times. Failures caught from the two network steps
 * leave as RefreshError, whose kind tells the caller whether the account is still good. Nothing is
 * stored here; the caller gets the new tokens back.
 */
#include "accounts/microsoft/token_refresh.h"

#include <exception>
#include <optional>

#include <fmt/format.h>

#include "accounts/microsoft/minecraft_login.h"
#include "accounts/microsoft/minecraft_profile.h"
#include "accounts/microsoft/token_endpoint.h"
#include "net/http/http_error.h"

namespace fernwick::accounts::microsoft {
namespace {

/// A failure is transient when no answer came, or the service said it is busy or down.
RefreshError::Kind classify(const std::exception& failure) {
  const auto* request = dynamic_cast<const net::http::HttpRequestError*>(&failure);
  // A failure that is no HTTP request error says nothing about the network, so it counts as
  // Rejected.
  if (request == nullptr) return RefreshError::Kind::Rejected;
  const net::http::HttpRequestError& last = request->innermost();
  using K = net::http::HttpRequestError::Kind;
  switch (last.kind()) {
    case K::Transport:
    case K::Read:
    case K::Timeout: return RefreshError::Kind::Unreachable;
    case K::Status:
    case K::StatusHinted: {
      // A missing status becomes 0 and so ends as Rejected. For example, 429 and 503 give
      // Unreachable, while 400 gives Rejected.
      const auto status = last.status().value_or(0);
      return status == 429 || (status >= 500 && status <= 599) ? RefreshError::Kind::Unreachable
                                                               : RefreshError::Kind::Rejected;
    }
    default: return RefreshError::Kind::Rejected;
  }
}

RefreshError labelled(std::string_view label, const std::exception& failure) {
  return RefreshError(classify(failure), fmt::format("{}: {}", label, failure.what()));
}

}  // namespace

bool game_token_needs_refresh(const records::MicrosoftProfile& profile, records::UtcNanos now) {
  // The comparison is strict: 59 minutes left means renewal, exactly one hour does not. For an
  // expired token the difference is negative, so it is renewed too.
  return profile.minecraft_token.expires_at - now < kGameTokenMargin;
}

bool account_needs_refresh(const records::MicrosoftProfile& profile, records::UtcNanos now) {
  // There is no margin for the Microsoft token; one that expires exactly at `now` still counts as
  // valid.
  return game_token_needs_refresh(profile, now) || profile.microsoft_token.expires_at < now;
}

boost::asio::awaitable<RenewedTokens> refresh_tokens(const MicrosoftEndpoints& endpoints,
                                                     std::string client_id,
                                                     std::string refresh_token) {
  std::optional<OAuthTokenAnswer> tokens;
  // Shared by both steps. It is still empty when the login starts, because a failed grant has been
  // thrown by then.
  std::optional<RefreshError> failure;
  try {
    tokens =
        co_await refresh_microsoft_token(endpoints, std::move(client_id), std::move(refresh_token));
  } catch (const std::exception& e) {
    failure = labelled("Refresh token error", e);
  }
  if (failure) throw *failure;
  std::optional<MinecraftLoginAnswer> login;
  try {
    login = co_await xbox_minecraft_login(endpoints, tokens->access_token);
  } catch (const std::exception& e) {
    failure = labelled("Microsoft login error", e);
  }
  if (failure) throw *failure;
  // These checks run after the login, so a login failure is reported ahead of an incomplete token
  // answer. Both values are dereferenced below and must be present.
  if (!tokens->refresh_token)
    throw RefreshError(RefreshError::Kind::Rejected, "Microsoft refresh_token is not present.");
  if (!tokens->expires_in)
    throw RefreshError(RefreshError::Kind::Rejected, "Microsoft expires_in is not present.");
  const auto microsoft_expiry = expiry_after(records::now_utc(), *tokens->expires_in);
  const auto game_expiry = expiry_after(records::now_utc(), login->expires_in);
  // Without both expiry times no tokens are returned, so the caller cannot receive a partly
  // renewed account.
  if (!microsoft_expiry || !game_expiry) {
    throw RefreshError(RefreshError::Kind::Rejected, "Microsoft expires_in is out of range.");
  }
  co_return RenewedTokens{{login->access_token, *game_expiry},
                          {tokens->access_token, *tokens->refresh_token, *microsoft_expiry}};
}

}  // namespace fernwick::accounts::microsoft
