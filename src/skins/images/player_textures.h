#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

namespace fernwick::skins::images {

enum class TextureKind { kSkin, kCape };

/// A player's skin or cape PNG from the day-long cache in "cache/textures" ("{uuid}_skin.png",
/// "{uuid}_cape.png"), refilled from the skin service's record. When the refill fails, the
/// cached file of any age is answered instead of the failure. Throws "Invalid filename" for a
/// uuid that cannot be part of a file name, "skins.error.noSkin" when the player has no such
/// image, or the download's error text.
boost::asio::awaitable<std::string> player_texture(std::string uuid, TextureKind kind);

}  // namespace fernwick::skins::images
