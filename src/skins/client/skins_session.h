#pragma once

#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace fernwick::skins::client {

/// Gives the signed-in product account's access token, refreshed when due, or none.
using SessionSource = std::function<boost::asio::awaitable<std::optional<std::string>>()>;

/// Installs where the token comes from (the wiring: the product account's session policy).
void set_session_source(SessionSource source);

/// The product account's access token, or none without an account, a session or a source.
boost::asio::awaitable<std::optional<std::string>> fernwick_session_token();

/// The token of every call that changes the account's skin or cape; throws SkinsError
/// "skins.error.signInRequired" without one.
boost::asio::awaitable<std::string> require_skins_session();

}  // namespace fernwick::skins::client
