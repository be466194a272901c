/*
 * Gives the three kinds of account one way to reach their name and id, and turns a Microsoft
 * account into text for log records. The accessors visit the variant and return references into
 * the alternative it holds, so no profile is copied. The text builders nest: a profile's text
 * embeds those of its two tokens, which print a fixed marker in place of each token.
 */
#include "accounts/records/account_records.h"

#include <fmt/format.h>

namespace fernwick::accounts::records {
namespace {

std::string time_text(const UtcNanos& at) {
  return serde::format_rfc3339(serde::detail::to_instant(at));
}

std::string optional_time_text(const std::optional<UtcNanos>& at) {
  return at ? fmt::format("Some({})", time_text(*at)) : "None";
}

}  // namespace

// The lambda names its return type because plain deduction would drop the reference and hand back
// a copy that dies at once.
const std::string& username_of(const AnyProfile& profile) {
  return std::visit([](const auto& p) -> const std::string& { return p.username; }, profile);
}

std::string& username_of(AnyProfile& profile) {
  return std::visit([](auto& p) -> std::string& { return p.username; }, profile);
}

const Uuid& unique_id_of(const AnyProfile& profile) {
  return std::visit([](const auto& p) -> const Uuid& { return p.unique_id; }, profile);
}

std::string diagnostic_text(const MinecraftToken& token) {
  // Doubled braces are fmt's escape for a literal brace; only the single pair takes an argument.
  return fmt::format("MinecraftToken {{ access_token: <withheld>, expires_at: {} }}",
                     time_text(token.expires_at));
}

std::string diagnostic_text(const MicrosoftToken& token) {
  return fmt::format(
      "MicrosoftToken {{ access_token: <withheld>, refresh_token: <withheld>, expires_at: {} }}",
      time_text(token.expires_at));
}

std::string diagnostic_text(const MicrosoftProfile& profile) {
  // Skins appear as a count alone: two of them print as `skins: 2 skin(s)`.
  return fmt::format(
      "MicrosoftProfile {{ username: \"{}\", unique_id: {}, minecraft_token: {}, microsoft_token: "
      "{}, skins: {} "
      "skin(s), invalid_token: {}, played_time: {}, created_at: {}, last_played: {} }}",
      profile.username, profile.unique_id.to_string(), diagnostic_text(profile.minecraft_token),
      diagnostic_text(profile.microsoft_token), profile.skins.size(), profile.invalid_token,
      profile.played_time, time_text(profile.created_at), optional_time_text(profile.last_played));
}

}  // namespace fernwick::accounts::records
