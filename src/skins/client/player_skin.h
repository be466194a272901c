#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "skins/client/skin_profile.h"

namespace fernwick::skins::client {

/// The skin record of the player with this uuid, read on behalf of the signed-in product
/// account (two attempts a second apart). None, without a request, for a blank uuid or
/// without a session; none, with a warning, when the request fails.
boost::asio::awaitable<std::optional<SkinProfile>> fetch_player_skin(std::string uuid);

/// The signed-in product account's own skin record; none without a session. Throws the
/// request's error (context "skins: profile").
boost::asio::awaitable<std::optional<SkinProfile>> fetch_my_skin();

}  // namespace fernwick::skins::client
