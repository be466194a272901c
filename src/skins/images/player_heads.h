#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "serde/uuid.h"

namespace fernwick::skins::images {

/// The head PNG of a player of the skin service, from the day-long cache in "cache/heads"
/// ("{uuid}_{size}.png", the uuid as given), else drawn from the skin the service names. When
/// drawing fails, the cached head of any age is answered instead of the failure. Throws
/// "Invalid filename", "skins.error.noSkin", or the download's or the decoder's text.
boost::asio::awaitable<std::string> player_head(std::string uuid,
                                                std::optional<std::uint32_t> size);

/// The same for a nickname, turned into a uuid by the skin service's profile lookup first (no
/// cache is read when that lookup fails: its error text is thrown).
boost::asio::awaitable<std::string> head_by_name(std::string nickname,
                                                 std::optional<std::uint32_t> size);

/// The head of an account, drawn from the skin that the game's profile lookup names for the
/// user name; cached under the uuid in hyphenated lower-case form.
boost::asio::awaitable<std::string> account_head(serde::Uuid uuid, std::string username,
                                                 std::optional<std::uint32_t> size);

}  // namespace fernwick::skins::images
