/*
 * Serves head pictures through one shared path: a fresh cache file, else a skin download that is
 * drawn and stored, else a stale cache file, else the error. The entry points differ in how they
 * find the skin's address, which uuid text names the file and which labels go to the log. A
 * nickname is first resolved to a uuid and then follows the uuid route, so both share cache files.
 * The address lookup is passed as a callback and runs only after the fresh cache misses.
 */
#include "skins/images/player_heads.h"

#include <chrono>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "net/http/request.h"
#include "skins/cache/player_image_cache.h"
#include "skins/client/player_skin.h"
#include "skins/client/skin_profile.h"
#include "skins/client/skins_endpoint.h"
#include "skins/images/head_render.h"
#include "skins/images/texture_download.h"
#include "skins/mojang/profile_lookup.h"
#include "util/text/percent.h"

namespace fernwick::skins::images {
namespace {

using SkinAddress = std::function<boost::asio::awaitable<std::string>()>;

// A head served from its cache file, else drawn from the skin at the address `find_skin`
// gives and stored; after a failure, the cache file of any age or the failure's text.
boost::asio::awaitable<std::string> cached_head(std::filesystem::path path, unsigned size,
                                                SkinAddress find_skin, cache::CacheWriteLog log) {
  if (auto fresh = cache::read_fresh_image(path)) co_return std::move(*fresh);
  // Holding the text outside the handler lets the stale file be tried first; the failure is thrown
  // only when there is none.
  std::string failure;
  try {
    const std::string skin = co_await download_texture(co_await find_skin());
    std::string head = render_head(skin, size);
    // Storing comes after drawing, so a skin that fails to decode leaves the cached head
    // untouched.
    cache::store_image(path, head, log);
    co_return head;
  } catch (const Error& error) {
    failure = error.what();
  }
  if (auto stale = cache::read_any_image(path)) co_return std::move(*stale);
  throw TextureError(failure);
}

// The size is part of the name, so sizes do not overwrite each other: "abc" at 64 gives
// "abc_64.png".
std::string head_file(std::string_view uuid, unsigned size) {
  return fmt::format("{}_{}.png", uuid, size);
}

}  // namespace

boost::asio::awaitable<std::string> player_head(std::string uuid,
                                                std::optional<std::uint32_t> size) {
  // Clamping comes before naming the file: requests for 5000 and 512 share "_512.png", and a uuid
  // has at most 505 sizes.
  const unsigned side = effective_head_size(size);
  // This throws before the path is built and outside the stale-file fallback.
  cache::check_cache_name(uuid);
  // The captured reference stays valid because this coroutine's frame owns `uuid` and waits for
  // cached_head to finish.
  SkinAddress find_skin = [&uuid]() -> boost::asio::awaitable<std::string> {
    const auto profile = co_await client::fetch_player_skin(uuid);
    if (!profile || !profile->skin_url) throw TextureError("skins.error.noSkin");
    co_return *profile->skin_url;
  };
  const cache::CacheWriteLog log{.log_target = "skins", .what = "player head"};
  co_return co_await cached_head(cache::heads_dir() / head_file(uuid, side), side,
                                 std::move(find_skin), log);
}

boost::asio::awaitable<std::string> head_by_name(std::string nickname,
                                                 std::optional<std::uint32_t> size) {
  auto options = net::http::new_request_options(
      "GET", fmt::format("{}/api/users/profiles/minecraft/{}", client::skins_api_base(),
                         util::text::url_encode(nickname)));
  options.context = "skins: profile by name";
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  options.body_limit = client::kServiceAnswerLimit;
  const auto profile = co_await net::http::request_json<client::NamedProfile>(std::move(options));
  co_return co_await player_head(profile.id, size);
}

boost::asio::awaitable<std::string> account_head(serde::Uuid uuid, std::string username,
                                                 std::optional<std::uint32_t> size) {
  const unsigned side = effective_head_size(size);
  SkinAddress find_skin = [&username]() -> boost::asio::awaitable<std::string> {
    // The user name only finds the skin; the file is keyed by uuid, so a renamed account keeps its
    // cached head.
    const auto textures = co_await mojang::lookup_skin_profile(username);
    if (!textures.textures.skin) throw TextureError(std::string(mojang::kSkinNotFound));
    co_return textures.textures.skin->url;
  };
  const cache::CacheWriteLog log{.log_target = "api::skin", .what = "account head"};
  co_return co_await cached_head(cache::heads_dir() / head_file(uuid.to_string(), side), side,
                                 std::move(find_skin), log);
}

}  // namespace fernwick::skins::images
