/*
 * Fetches the game profile and combines it with the two token answers into the account record to
 * be stored. expiry_after turns their lifetimes in seconds into points in time and reports
 * overflow as an empty result, which new_microsoft_profile turns into a SignInError.
 */
#include "accounts/microsoft/minecraft_profile.h"

#include <chrono>
#include <limits>

#include "accounts/microsoft/credential_errors.h"
#include "net/http/request.h"

namespace fernwick::accounts::microsoft {

boost::asio::awaitable<MojangAccountInfo> fetch_minecraft_profile(
    const MicrosoftEndpoints& endpoints, std::string game_access_token) {
  auto options =
      net::http::new_request_options("GET", endpoints.game_services + "/minecraft/profile");
  options.context = "Fetch Minecraft profile";
  options.with_bearer(std::move(game_access_token));
  co_return co_await net::http::request_json<MojangAccountInfo>(std::move(options));
}

std::optional<records::UtcNanos> expiry_after(records::UtcNanos at, std::int64_t seconds) {
  using std::chrono::nanoseconds;
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  const std::int64_t now = at.time_since_epoch().count();
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // Guards the multiplication: with 64-bit nanoseconds the limit is 9,223,372,036 seconds either
  // way. A lifetime of 3600 passes and gives a delta of 3,600,000,000,000.
  if (seconds > max / kNanosPerSecond || seconds < min / kNanosPerSecond) return std::nullopt;
  const std::int64_t delta = seconds * kNanosPerSecond;
  // Guards the addition by moving delta to the other side, because now + delta could itself
  // overflow, which is undefined for signed integers.
  if ((delta > 0 && now > max - delta) || (delta < 0 && now < min - delta)) return std::nullopt;
  return records::UtcNanos(nanoseconds(now + delta));
}

records::MicrosoftProfile new_microsoft_profile(const OAuthTokenAnswer& tokens,
                                                const MinecraftLoginAnswer& login,
                                                MojangAccountInfo profile,
                                                records::UtcNanos taken_at) {
  // Checked first, since the refresh token is dereferenced below without another test.
  if (!tokens.refresh_token)
    throw SignInError("Microsoft token response did not include a refresh_token");
  const auto game_expiry = expiry_after(taken_at, login.expires_in);
  // A missing lifetime yields taken_at, so an empty result here can only mean a lifetime out of
  // range.
  const auto microsoft_expiry =
      tokens.expires_in ? expiry_after(taken_at, *tokens.expires_in) : taken_at;
  if (!game_expiry || !microsoft_expiry) throw SignInError("Token lifetime out of range");
  records::MicrosoftProfile account;
  account.username = std::move(profile.name);
  account.unique_id = profile.id;
  account.minecraft_token = {login.access_token, *game_expiry};
  account.microsoft_token = {tokens.access_token, *tokens.refresh_token, *microsoft_expiry};
  account.skins = std::move(profile.skins);
  account.created_at = records::now_utc();
  return account;
}

}  // namespace fernwick::accounts::microsoft
