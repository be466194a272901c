#pragma once

#include <chrono>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "accounts/microsoft/endpoints.h"
#include "accounts/records/account_records.h"
#include "core/error.h"

namespace fernwick::accounts::microsoft {

/// A game token with less than this left is renewed before it is used.
inline constexpr std::chrono::hours kGameTokenMargin{1};

/// Whether the account's game token must be renewed before use at `now`.
bool game_token_needs_refresh(const records::MicrosoftProfile& profile, records::UtcNanos now);

/// Whether the start-up and launch refresh renews the account: its game token needs it, or its
/// Microsoft token has expired.
bool account_needs_refresh(const records::MicrosoftProfile& profile, records::UtcNanos now);

/// Failure of one renewal of the token chain; what() is the text that is logged and answered.
class RefreshError : public Error {
 public:
  enum class Kind {
    Unreachable,  ///< no answer, a 429 or a 5xx: the account stays valid
    Rejected,     ///< every other failure: the account needs a new sign-in
  };
  RefreshError(Kind kind, std::string text) : Error(std::move(text)), kind_(kind) {}
  [[nodiscard]] Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

/// The renewed tokens of one account.
struct RenewedTokens {
  records::MinecraftToken minecraft_token;
  records::MicrosoftToken microsoft_token;
};

/// Runs the chain from the stored refresh token: refresh-token grant, Xbox Live, XSTS, game
/// services login. Throws RefreshError with "Refresh token error: {}", "Microsoft login error: {}",
/// "Microsoft refresh_token is not present." or "Microsoft expires_in is not present.".
boost::asio::awaitable<RenewedTokens> refresh_tokens(const MicrosoftEndpoints& endpoints,
                                                     std::string client_id,
                                                     std::string refresh_token);

}  // namespace fernwick::accounts::microsoft
