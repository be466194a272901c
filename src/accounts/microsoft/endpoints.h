#pragma once

#include <string>
#include <string_view>

namespace fernwick::accounts::microsoft {

/// Built-in addresses of the services of the Microsoft sign-in chain. The host map redirects
/// them in test runs; services take them through MicrosoftEndpoints so tests can also pass
/// loopback fakes directly.
inline constexpr std::string_view kMicrosoftLoginBase = "https://login.live.com";
inline constexpr std::string_view kXboxUserAuthBase = "https://user.auth.xboxlive.com";
inline constexpr std::string_view kXstsAuthBase = "https://xsts.auth.xboxlive.com";
inline constexpr std::string_view kGameServicesBase = "https://api.minecraftservices.com";

/// Fixed identifiers of the Xbox Live requests; they name the real services whatever address
/// the requests are sent to.
inline constexpr std::string_view kXboxSiteName = "user.auth.xboxlive.com";
inline constexpr std::string_view kXboxRelyingParty = "http://auth.xboxlive.com";
inline constexpr std::string_view kGameServicesRelyingParty = "rp://api.minecraftservices.com/";

/// Client identifier of the launcher at the Microsoft identity platform, used when the
/// setting `microsoft_client_id` is unset or empty.
inline constexpr std::string_view kBuiltInClientId = "6f1b2d5e-3c4a-4e8b-9a7d-2f0c8e1b4d63";

inline constexpr std::string_view kScopes = "XboxLive.signin offline_access";

/// Base URLs (scheme, host, optional port) of the four services.
struct MicrosoftEndpoints {
  std::string login{kMicrosoftLoginBase};
  std::string xbox_user{kXboxUserAuthBase};
  std::string xsts{kXstsAuthBase};
  std::string game_services{kGameServicesBase};

  [[nodiscard]] std::string authorize_url() const { return login + "/oauth20_authorize.srf"; }
  [[nodiscard]] std::string token_url() const { return login + "/oauth20_token.srf"; }
};

}  // namespace fernwick::accounts::microsoft
