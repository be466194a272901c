/*
 * Defines the records of the account list and the keys under which they are read and written. The
 * plain structs hold the data by value, so copying a profile copies its tokens too. The Record
 * specialisations pair each member with its key, and Tagged tells the alternatives of the profile
 * variant apart by a "type" entry. A member added to a struct needs a field entry as well, or the
 * record's description does not cover it.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "serde/record.h"
#include "serde/tagged.h"
#include "serde/time.h"
#include "serde/uuid.h"

namespace fernwick::accounts::records {

using serde::UtcNanos;
using serde::Uuid;

/// Token of the game services API kept with a Microsoft account.
struct MinecraftToken {
  std::string access_token;
  // Defaults to the clock's epoch, the start of 1970 in UTC, which compares as long expired.
  UtcNanos expires_at{};
};

/// Tokens of the Microsoft sign-in; the refresh token renews the whole chain.
struct MicrosoftToken {
  std::string access_token;
  std::string refresh_token;
  UtcNanos expires_at{};
};

/// One skin of the game services profile; the one whose state is "ACTIVE" is worn.
struct MojangSkin {
  std::optional<Uuid> id;
  std::optional<std::string> state;
  std::string url;
  std::optional<std::string> variant;
};

/// Session of the product's own account service. Empty when it holds neither token.
struct FernwickSession {
  // The four values are independent optionals, so a token can be present without its expiry time
  // and the other way round.
  std::optional<std::string> access_token;
  std::optional<UtcNanos> access_token_expires_at;
  std::optional<std::string> refresh_token;
  std::optional<UtcNanos> refresh_token_expires_at;

  // Tests presence, not content: a token that is present but blank still counts, while a session
  // holding nothing but expiry times is empty.
  [[nodiscard]] bool empty() const { return !access_token && !refresh_token; }
};

// Holds both tokens by value rather than as optionals, so a default-made profile has blank token
// texts and epoch expiries instead of no tokens. page_view copies every other member into
// MicrosoftAccountView; a member added here has to be weighed for that view too.
struct MicrosoftProfile {
  std::string username;
  Uuid unique_id;
  MinecraftToken minecraft_token;
  MicrosoftToken microsoft_token;
  std::vector<MojangSkin> skins;
  bool invalid_token = false;
  std::int64_t played_time = 0;
  UtcNanos created_at{};
  std::optional<UtcNanos> last_played;
};

/// An offline account.
struct FreeProfile {
  std::string username;
  Uuid unique_id;
  std::int64_t played_time = 0;
  UtcNanos created_at{};
  std::optional<UtcNanos> last_played;
};

/// The account of the product's own service; the list holds at most one.
struct FernwickProfile {
  std::string username;
  Uuid unique_id;
  std::int64_t played_time = 0;
  UtcNanos created_at{};
  std::optional<UtcNanos> last_played;
  std::optional<std::string> email;
  // The one part of this profile that holds tokens; page_view empties it before the account goes
  // to the page.
  FernwickSession session;
};

using AnyProfile = std::variant<MicrosoftProfile, FernwickProfile, FreeProfile>;

/// profiles.json: the accounts in the order the page shows them and the current one, which may
/// name no account of the list.
struct ProfilesConfiguration {
  std::vector<AnyProfile> accounts;
  // An id rather than a position, so it still names the same account after the list is reordered.
  Uuid current_profile;
};

/// The fields every kind of account has.
const std::string& username_of(const AnyProfile& profile);
// Gives access to the name inside the variant, so an assignment through it renames the account in
// place whatever its kind.
std::string& username_of(AnyProfile& profile);
const Uuid& unique_id_of(const AnyProfile& profile);

/// The text of a Microsoft account for log records: every field but the token texts, which are
/// shown as withheld.
std::string diagnostic_text(const MicrosoftProfile& profile);
std::string diagnostic_text(const MinecraftToken& token);
std::string diagnostic_text(const MicrosoftToken& token);

}  // namespace fernwick::accounts::records

template <>
struct fernwick::serde::Record<fernwick::accounts::records::MinecraftToken> {
  using T = fernwick::accounts::records::MinecraftToken;
  static constexpr std::string_view name = "MinecraftToken";
  // The strings are the keys in profiles.json. Renaming a C++ member leaves the format alone,
  // while changing a string stops it matching files already written.
  static constexpr auto fields =
      std::tuple{field("access_token", &T::access_token), field("expires_at", &T::expires_at)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::records::MicrosoftToken> {
  using T = fernwick::accounts::records::MicrosoftToken;
  static constexpr std::string_view name = "MicrosoftToken";
  static constexpr auto fields =
      std::tuple{field("access_token", &T::access_token), field("refresh_token", &T::refresh_token),
                 field("expires_at", &T::expires_at)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::records::MojangSkin> {
  using T = fernwick::accounts::records::MojangSkin;
  static constexpr std::string_view name = "MojangSkin";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("state", &T::state),
                                            field("url", &T::url), field("variant", &T::variant)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::records::FernwickSession> {
  using T = fernwick::accounts::records::FernwickSession;
  static constexpr std::string_view name = "FernwickSession";
  static constexpr auto fields =
      std::tuple{field("access_token", &T::access_token),
                 field("access_token_expires_at", &T::access_token_expires_at),
                 field("refresh_token", &T::refresh_token),
                 field("refresh_token_expires_at", &T::refresh_token_expires_at)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::records::MicrosoftProfile> {
  using T = fernwick::accounts::records::MicrosoftProfile;
  static constexpr std::string_view name = "MicrosoftProfile";
  // MicrosoftAccountView in page_view.h uses the same record name and the same keys, less the two
  // tokens. Keep the two lists in step, so that the page meets the same names as the file.
  static constexpr auto fields = std::tuple{field("username", &T::username),
                                            field("unique_id", &T::unique_id),
                                            field("minecraft_token", &T::minecraft_token),
                                            field("microsoft_token", &T::microsoft_token),
                                            field("skins", &T::skins),
                                            field("invalid_token", &T::invalid_token),
                                            field("played_time", &T::played_time),
                                            field("created_at", &T::created_at),
                                            field("last_played", &T::last_played)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::records::FreeProfile> {
  using T = fernwick::accounts::records::FreeProfile;
  static constexpr std::string_view name = "FreeProfile";
  // All five keys also occur in a FernwickProfile, so the keys alone cannot tell the two kinds
  // apart; the "type" entry of the variant does.
  static constexpr auto fields =
      std::tuple{field("username", &T::username), field("unique_id", &T::unique_id),
                 field("played_time", &T::played_time), field("created_at", &T::created_at),
                 field("last_played", &T::last_played)};
};

namespace fernwick::accounts::records::detail {
// Wraps empty() as a free function whose address skip_if can take in the next specialisation,
// which is why it has to be declared before it.
inline bool session_is_empty(const FernwickSession& session) { return session.empty(); }
}  // namespace fernwick::accounts::records::detail

template <>
struct fernwick::serde::Record<fernwick::accounts::records::FernwickProfile> {
  using T = fernwick::accounts::records::FernwickProfile;
  static constexpr std::string_view name = "FernwickProfile";
  // The session is left out when session_is_empty holds, and it is marked defaulted to go with
  // that, so its key may be absent. The page gets its Fernwick accounts through this same
  // description: page_view clears the session, which then drops out of the payload, while the
  // e-mail stays.
  static constexpr auto fields =
      std::tuple{field("username", &T::username),
                 field("unique_id", &T::unique_id),
                 field("played_time", &T::played_time),
                 field("created_at", &T::created_at),
                 field("last_played", &T::last_played),
                 field("email", &T::email),
                 field("session", &T::session)
                     .defaulted()
                     .skip_if(&fernwick::accounts::records::detail::session_is_empty)};
};

template <>
struct fernwick::serde::Tagged<fernwick::accounts::records::AnyProfile> {
  static constexpr std::string_view name = "AnyProfile";
  static constexpr std::string_view tag = "type";
  // Matched to the variant's alternatives by position: 0 is MicrosoftProfile, 1 FernwickProfile, 2
  // FreeProfile. Reordering AnyProfile without this list would label accounts with the wrong kind.
  // AccountView repeats the same three tags for the page.
  static constexpr std::array<std::string_view, 3> tags = {"Microsoft", "Fernwick", "Free"};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::records::ProfilesConfiguration> {
  using T = fernwick::accounts::records::ProfilesConfiguration;
  static constexpr std::string_view name = "ProfilesConfiguration";
  static constexpr auto fields =
      std::tuple{field("accounts", &T::accounts), field("current_profile", &T::current_profile)};
};

namespace fernwick::accounts::records {

/// The current UTC time to the nanosecond.
inline UtcNanos now_utc() {
  // The tick of system_clock differs between standard libraries, and the cast brings it to the one
  // type the records use. It adds no precision: a clock that ticks every 100 ns gives multiples of
  // 100.
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

}  // namespace fernwick::accounts::records
