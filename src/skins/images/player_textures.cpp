/*
 * Serves a player's skin or cape: a fresh cache file first, then a download from the address in
 * the player's record, then a stale cache file when that fails. The bytes are stored and returned
 * as downloaded, without decoding the picture.
 */
#include "skins/images/player_textures.h"

#include <fmt/format.h>

#include "skins/cache/player_image_cache.h"
#include "skins/client/player_skin.h"
#include "skins/images/texture_download.h"

namespace fernwick::skins::images {
namespace {

std::string_view kind_text(TextureKind kind) {
  return kind == TextureKind::kCape ? "cape" : "skin";
}

// The image's address in the player's record at the skin service.
boost::asio::awaitable<std::string> texture_url(const std::string& uuid, TextureKind kind) {
  const auto profile = co_await client::fetch_player_skin(uuid);
  // Mixing nullopt with the fields makes this a temporary optional, which the const reference
  // keeps alive until the function ends. An unknown player and a missing image thus share one
  // check.
  const auto& url = !profile                     ? std::nullopt
                    : kind == TextureKind::kCape ? profile->cape_url
                                                 : profile->skin_url;
  if (!url) throw TextureError("skins.error.noSkin");
  co_return *url;
}

}  // namespace

boost::asio::awaitable<std::string> player_texture(std::string uuid, TextureKind kind) {
  // The uuid is checked before it becomes part of a path.
  cache::check_cache_name(uuid);
  const auto path = cache::textures_dir() / fmt::format("{}_{}.png", uuid, kind_text(kind));
  if (auto fresh = cache::read_fresh_image(path)) co_return std::move(*fresh);
  std::string failure;
  try {
    std::string bytes = co_await download_texture(co_await texture_url(uuid, kind));
    cache::store_image(
        path, bytes, {.log_target = "skins", .what = "skin texture", .write_without_folder = true});
    co_return bytes;
  } catch (const Error& error) {
    failure = error.what();
  }
  if (auto stale = cache::read_any_image(path)) co_return std::move(*stale);
  throw TextureError(failure);
}

}  // namespace fernwick::skins::images
