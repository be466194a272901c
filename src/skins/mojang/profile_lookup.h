#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/error.h"
#include "skins/mojang/profile_lookup_cache.h"
#include "skins/mojang/textures.h"

namespace fernwick::skins::mojang {

/// A failed lookup of a player's textures; the text is what the page shows.
class LookupError : public Error {
 public:
  using Error::Error;
};

/// The answer for a player who has no skin (or no account).
inline constexpr std::string_view kSkinNotFound = "Скин по данному нику или ссылке не найден";

/// Largest answer read from the account API or the session server.
inline constexpr std::uint64_t kLookupAnswerLimit = 1u << 20;

/// The account API's base: `mojang_api_base_url` without trailing "/", else the public one.
std::string mojang_api_base();
/// The session server's base: `mojang_session_base_url` likewise.
std::string session_server_base();

/// The textures of the player called `user`: the account API turns the name into a uuid, the
/// session server answers the profile whose first property holds the textures document in
/// strict base64. Outcomes are kept in `cache` (found for an hour, not found for five minutes;
/// other failures are not kept). Throws LookupError: kSkinNotFound for an unknown player or
/// one without a skin, "empty properties array", the base64 or JSON reader's text, or the
/// request error's text.
boost::asio::awaitable<Textures> lookup_skin_profile(std::string user, ProfileLookupCache& cache);

/// The same with the cache of the running launcher.
boost::asio::awaitable<Textures> lookup_skin_profile(std::string user);

}  // namespace fernwick::skins::mojang
