#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/error.h"
#include "skins/mojang/textures.h"

namespace fernwick::skins::images {

/// A texture or head that could not be had; the text is what the page shows.
class TextureError : public Error {
 public:
  using Error::Error;
};

/// Largest texture downloaded; a longer answer fails to read.
inline constexpr std::uint64_t kTextureDownloadLimit = 4u << 20;

/// `url` with the first occurrence of the game's texture server origin replaced by the
/// configured mirror (`mojang_textures_base_url`, trailing "/" removed); unchanged without a
/// mirror or without the origin.
std::string rewrite_texture_url(std::string_view url);

/// The textures with the skin's and the cape's address passed through rewrite_texture_url.
mojang::Textures with_mirrored_urls(mojang::Textures textures);

/// The texture at `url` (through the mirror rule): two attempts a second apart, at most
/// kTextureDownloadLimit. Throws TextureError with the request's error text (context "Skin
/// texture download"), "Invalid URL: {}" for an address that is not http(s), and
/// "skins.error.notPng" for an answer that is not a PNG.
boost::asio::awaitable<std::string> download_texture(std::string url);

}  // namespace fernwick::skins::images
