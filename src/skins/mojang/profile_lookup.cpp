/*
 * Finds a player's skin and cape addresses by name in two steps: the account API gives the id, and
 * the session server gives a profile with the textures document in base64. lookup_skin_profile
 * asks the cache first and runs fetch_textures only on a miss. Failures travel as exception texts,
 * and the text alone decides whether an outcome is cached as not found.
 */
#include "skins/mojang/profile_lookup.h"

#include <chrono>

#include <fmt/format.h>

#include "net/http/request.h"
#include "serde/json.h"
#include "settings/common_config.h"
#include "settings/endpoints.h"
#include "skins/mojang/base64_strict.h"
#include "util/text/percent.h"

namespace fernwick::skins::mojang {
namespace {

// Shared limits for both lookups: at most two attempts with a one-second delay, and a capped
// answer size.
net::http::RequestOptions lookup_request(std::string url, std::string context) {
  auto options = net::http::new_request_options("GET", std::move(url));
  options.context = std::move(context);
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  options.body_limit = kLookupAnswerLimit;
  return options;
}

// The two requests and the decoding, without the cache; throws with the failure's text.
boost::asio::awaitable<Textures> fetch_textures(const std::string& user) {
  // Both requests and the missing-skin case below use this one text, because lookup_skin_profile
  // recognises a not-found outcome by comparing it.
  const std::string not_found(kSkinNotFound);
  const auto profile = co_await net::http::request_json_or_not_found<MojangProfile>(
      lookup_request(fmt::format("{}/users/profiles/minecraft/{}", mojang_api_base(),
                                 util::text::url_encode(user)),
                     "Player lookup"),
      not_found);
  const auto session =
      co_await net::http::request_json_or_not_found<MinecraftSessionProfileResponse>(
          lookup_request(fmt::format("{}/session/minecraft/profile/{}?unsigned=false",
                                     session_server_base(), util::text::url_encode(profile.id)),
                         "Player profile lookup"),
          not_found);
  // front() on an empty vector is undefined, so this check must stay ahead of the decoding.
  if (session.properties.empty()) throw LookupError("empty properties array");
  Textures textures =
      serde::from_json<Textures>(decode_base64_strict(session.properties.front().value));
  // An account without a skin counts as not found and is cached like an unknown name.
  if (!textures.textures.skin) throw LookupError(not_found);
  co_return textures;
}

// The member pointer selects which setting is read; the lambda returns the value itself, not a
// reference into the configuration.
std::string configured_base(std::optional<std::string> settings::NetworkSettings::*setting,
                            std::string_view fallback) {
  const auto configured = settings::COMMON_CONFIG->with(
      [&](const settings::CommonConfiguration& c) { return c.network_settings.*setting; });
  return settings::resolve_base_url(configured, fallback);
}

}  // namespace

std::string mojang_api_base() {
  return configured_base(&settings::NetworkSettings::mojang_api_base_url,
                         settings::kPublicMojangApi);
}

std::string session_server_base() {
  return configured_base(&settings::NetworkSettings::mojang_session_base_url,
                         settings::kPublicMojangSession);
}

// The name lives in the coroutine's frame, so fetch_textures may hold a reference to it across its
// requests. The cache is held by reference and must outlive the awaited call.
boost::asio::awaitable<Textures> lookup_skin_profile(std::string user, ProfileLookupCache& cache) {
  if (auto kept = cache.find(user)) {
    // Moving is fine here: find returned its own copy, and the cached entry keeps its textures.
    if (auto* textures = std::get_if<Textures>(&*kept)) co_return std::move(*textures);
    throw LookupError(std::string(kSkinNotFound));
  }
  std::string failure;
  try {
    Textures textures = co_await fetch_textures(user);
    cache.store(user, textures);
    co_return textures;
  } catch (const std::exception& error) {
    // Any standard exception is reduced to its text here and leaves below as a LookupError.
    failure = error.what();
  }
  if (failure == kSkinNotFound) cache.store(user, NotFound{});
  throw LookupError(failure);
}

// Not a coroutine itself: it hands on the awaitable of the overload above.
boost::asio::awaitable<Textures> lookup_skin_profile(std::string user) {
  return lookup_skin_profile(std::move(user), profile_lookup_cache());
}

}  // namespace fernwick::skins::mojang
