#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "accounts/microsoft/endpoints.h"
#include "accounts/microsoft/wire_records.h"

namespace fernwick::accounts::microsoft {

/// The game services login with the identity token "XBL3.0 x={user_hash};{xsts_token}" (label
/// "Minecraft login", hint minecraft_login_error_message). Throws net::http::HttpRequestError with
/// the body withheld.
boost::asio::awaitable<MinecraftLoginAnswer> login_with_xbox(const MicrosoftEndpoints& endpoints,
                                                             std::string user_hash,
                                                             std::string xsts_token);

/// The whole chain from a Microsoft access token: Xbox Live user authentication, XSTS
/// authorization, game services login with the XSTS user hash. The first failure ends it.
boost::asio::awaitable<MinecraftLoginAnswer> xbox_minecraft_login(
    const MicrosoftEndpoints& endpoints, std::string microsoft_access_token);

}  // namespace fernwick::accounts::microsoft
