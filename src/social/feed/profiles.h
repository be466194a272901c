#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "serde/ordered_value.h"
#include "serde/value.h"
#include "social/social_client.h"

namespace fernwick::social::feed {

/// The public profile of a nickname.
boost::asio::awaitable<serde::OrderedValue> profile(const SocialClient& client,
                                                    std::string nickname);
/// The signed-in user's own profile ("me/profile": the token alone names the user).
boost::asio::awaitable<serde::OrderedValue> my_profile(const SocialClient& client);
/// Replaces fields of the own profile with what the page composed; answers the service's reply.
boost::asio::awaitable<serde::OrderedValue> update_profile(const SocialClient& client,
                                                           serde::OrderedValue profile);

}  // namespace fernwick::social::feed
