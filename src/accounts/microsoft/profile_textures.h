#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "accounts/microsoft/endpoints.h"
#include "accounts/microsoft/wire_records.h"
#include "serde/record.h"

namespace fernwick::accounts::microsoft {

/// One cape the account owns, as the page sees it.
struct AccountCape {
  std::string id;
  std::string url;
  std::optional<std::string> alias;
  bool active = false;
};

/// The worn skin, its model ("classic" or "slim") and the capes of a Microsoft account.
struct AccountTextures {
  std::optional<std::string> skin_url;
  std::string variant;
  std::vector<AccountCape> capes;
};

/// The textures of a game services profile: the first skin whose state is "ACTIVE" (else the
/// first skin), "slim" only for a variant that is "slim" in any case, every cape with an id and
/// a URL.
AccountTextures textures_of(const MojangAccountInfo& profile);

/// Largest skin image accepted for upload.
inline constexpr std::size_t kSkinFileLimit = 1024 * 1024;

/// Checks an image the page chose before it is uploaded: a PNG signature and at most
/// kSkinFileLimit bytes. Throws SignInError "skins.error.notPng" or "skins.error.tooLarge".
void check_skin_image(std::string_view bytes);

/// The requests of the skin and cape commands, each with the account's game token; a status
/// outside 200-299 fails with the request layer's error.
boost::asio::awaitable<AccountTextures> fetch_textures(const MicrosoftEndpoints& endpoints,
                                                       std::string token);
boost::asio::awaitable<void> set_skin_url(const MicrosoftEndpoints& endpoints, std::string token,
                                          std::string url, std::string variant);
boost::asio::awaitable<void> upload_skin(const MicrosoftEndpoints& endpoints, std::string token,
                                         std::string image, std::string variant);
boost::asio::awaitable<void> reset_skin(const MicrosoftEndpoints& endpoints, std::string token);
/// PUT of the active cape with an id (an empty one included), DELETE without.
boost::asio::awaitable<void> set_cape(const MicrosoftEndpoints& endpoints, std::string token,
                                      std::optional<std::string> cape_id);

}  // namespace fernwick::accounts::microsoft

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::AccountCape> {
  using T = fernwick::accounts::microsoft::AccountCape;
  static constexpr std::string_view name = "AccountCape";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("url", &T::url),
                                            field("alias", &T::alias), field("active", &T::active)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::AccountTextures> {
  using T = fernwick::accounts::microsoft::AccountTextures;
  static constexpr std::string_view name = "AccountTextures";
  static constexpr auto fields = std::tuple{
      field("skin_url", &T::skin_url), field("variant", &T::variant), field("capes", &T::capes)};
};
