#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "game/launch/launch_inputs.h"

namespace fernwick::game::tools {

/// The game session that our skin service (`skins_base`, ending in /api/v1/skins) hands out for
/// the product account's `access_token`. Never fails: a refused or unreadable answer is logged
/// as a warning and gives none.
boost::asio::awaitable<std::optional<launch::GameSession>> fetch_game_session(
    std::string skins_base, std::string access_token);

}  // namespace fernwick::game::tools
