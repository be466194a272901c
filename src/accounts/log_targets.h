#pragma once

#include <string_view>

namespace fernwick::accounts {

// Module paths of the accounts' log records; each is logged as "Fernwick::" and the path.

/// The account list, profiles.json and the refresh of stored Microsoft accounts.
inline constexpr std::string_view kAccountListLog = "profile::profiles_manager";
/// The product account: its sign-in, its session policy and the identity file of older versions.
inline constexpr std::string_view kProductAccountLog = "profile::fernwick_profile";
/// The Microsoft sign-in: the callback listener and the completion of a sign-in.
inline constexpr std::string_view kMicrosoftSignInLog = "profile::auth::oauth";

}  // namespace fernwick::accounts
