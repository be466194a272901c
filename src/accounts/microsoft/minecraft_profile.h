#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "accounts/microsoft/endpoints.h"
#include "accounts/microsoft/wire_records.h"
#include "accounts/records/account_records.h"

namespace fernwick::accounts::microsoft {

/// GET /minecraft/profile with the game token (label "Fetch Minecraft profile"). Throws
/// net::http::HttpRequestError.
boost::asio::awaitable<MojangAccountInfo> fetch_minecraft_profile(
    const MicrosoftEndpoints& endpoints, std::string game_access_token);

/// `at` plus `seconds`, or none when the sum leaves the range of the time type.
std::optional<records::UtcNanos> expiry_after(records::UtcNanos at, std::int64_t seconds);

/// The account a finished sign-in stores. Each token expires `taken_at` plus its own answer's
/// lifetime (a Microsoft answer without one counts as expired at once). Throws SignInError
/// "Microsoft token response did not include a refresh_token" or an out-of-range text.
records::MicrosoftProfile new_microsoft_profile(const OAuthTokenAnswer& tokens,
                                                const MinecraftLoginAnswer& login,
                                                MojangAccountInfo profile,
                                                records::UtcNanos taken_at);

}  // namespace fernwick::accounts::microsoft
