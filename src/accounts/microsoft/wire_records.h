/*
 * Describes the JSON that the sign-in services send back, as plain structs without behaviour. Each
 * struct is paired with a serde::Record specialization further down, which ties its members to the
 * keys on the wire. A caller names the struct as the template argument of the JSON request and
 * gets it back filled. A member added to a struct also needs an entry in its field list, since
 * that list is the only link between the two.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounts/records/account_records.h"
#include "serde/record.h"
#include "serde/uuid.h"

namespace fernwick::accounts::microsoft {

/// Answer of Microsoft's token endpoint (RFC 6749 section 5.1), to the code exchange and to the
/// refresh-token grant alike.
struct OAuthTokenAnswer {
  std::string access_token;
  // Optional here, yet the renewal of an account is rejected when it is absent, since the next
  // renewal would have nothing to start from.
  std::optional<std::string> refresh_token;
  // Lifetime in seconds, not a point in time. refresh_tokens adds it to the current time and
  // rejects the renewal when it is absent.
  std::optional<std::int64_t> expires_in;
  std::optional<std::string> token_type;
};

// One entry of the claims list; its value becomes the user_hash of XboxToken.
struct UhsStruct {
  std::string uhs;
};

struct DisplayClaims {
  // An empty list is a possible value, so readers must check before taking the first entry, as
  // xbox_request does. Entries after the first are not used there.
  std::vector<UhsStruct> xui;
};

/// Answer of the Xbox Live user authentication and of the XSTS authorization.
struct XboxTokenAnswer {
  // Both times stay unparsed text; xbox_request reads only the token and the claims.
  std::string issue_instant;
  std::string not_after;
  std::string token;
  DisplayClaims display_claims;
};

/// Answer of the game services login.
struct MinecraftLoginAnswer {
  std::string access_token;
  std::string username;
  // Lifetime of the game token in seconds. It is 32 bits wide, unlike the 64-bit optional in
  // OAuthTokenAnswer, and has no absent state: 0 means an expiry at the moment of the calculation.
  std::int32_t expires_in = 0;
};

/// Error body of the Xbox Live endpoints.
struct XstsError {
  std::optional<std::int64_t> x_err;
};

// Every member is optional, so code that reads a cape must check each one, its id included.
struct MojangCape {
  std::optional<serde::Uuid> id;
  std::optional<std::string> state;
  std::optional<std::string> url;
  std::optional<std::string> alias;
};

/// The game services profile.
struct MojangAccountInfo {
  serde::Uuid id;
  std::string name;
  std::vector<records::MojangSkin> skins;
  // Unlike the skins, the capes can be absent as a whole, which stays distinct from an empty list.
  std::optional<std::vector<MojangCape>> capes;
};

}  // namespace fernwick::accounts::microsoft

// An explicit specialization must be declared before the first use that would instantiate it, so
// it belongs in the same header as the struct. The unqualified `field` is found because the class
// is a member of fernwick::serde.
template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::OAuthTokenAnswer> {
  using T = fernwick::accounts::microsoft::OAuthTokenAnswer;
  // The record name differs from the struct's name and is the same for both grants.
  static constexpr std::string_view name = "RefreshTokenResponse";
  static constexpr auto fields =
      std::tuple{field("access_token", &T::access_token), field("refresh_token", &T::refresh_token),
                 field("expires_in", &T::expires_in), field("token_type", &T::token_type)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::UhsStruct> {
  using T = fernwick::accounts::microsoft::UhsStruct;
  static constexpr std::string_view name = "UhsStruct";
  static constexpr auto fields = std::tuple{field("uhs", &T::uhs)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::DisplayClaims> {
  using T = fernwick::accounts::microsoft::DisplayClaims;
  static constexpr std::string_view name = "DisplayClaims";
  static constexpr auto fields = std::tuple{field("xui", &T::xui)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::XboxTokenAnswer> {
  using T = fernwick::accounts::microsoft::XboxTokenAnswer;
  // The Xbox keys are in Pascal case while the OAuth keys are in snake case, so the key texts
  // cannot be derived from the member names.
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields =
      std::tuple{field("IssueInstant", &T::issue_instant), field("NotAfter", &T::not_after),
                 field("Token", &T::token), field("DisplayClaims", &T::display_claims)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::MinecraftLoginAnswer> {
  using T = fernwick::accounts::microsoft::MinecraftLoginAnswer;
  static constexpr std::string_view name = "MinecraftToken";
  static constexpr auto fields =
      std::tuple{field("access_token", &T::access_token), field("username", &T::username),
                 field("expires_in", &T::expires_in)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::XstsError> {
  using T = fernwick::accounts::microsoft::XstsError;
  static constexpr std::string_view name = "XstsError";
  // The key is spelled XErr on the wire; an empty value means that the error body carried no code.
  static constexpr auto fields = std::tuple{field("XErr", &T::x_err)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::MojangCape> {
  using T = fernwick::accounts::microsoft::MojangCape;
  static constexpr std::string_view name = "MojangCape";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("state", &T::state),
                                            field("url", &T::url), field("alias", &T::alias)};
};

template <>
struct fernwick::serde::Record<fernwick::accounts::microsoft::MojangAccountInfo> {
  using T = fernwick::accounts::microsoft::MojangAccountInfo;
  static constexpr std::string_view name = "MojangAccountInfo";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("name", &T::name),
                                            field("skins", &T::skins), field("capes", &T::capes)};
};
