#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "serde/ordered_value.h"
#include "serde/value.h"
#include "social/social_client.h"

namespace fernwick::social::feed {

// Search and discovery; `limit` and `period` are passed on as the page gives them.

boost::asio::awaitable<serde::OrderedValue> search_profiles(const SocialClient& client,
                                                            std::string q,
                                                            std::optional<std::uint32_t> limit);
/// The profiles suggested to the user: the personal list when it is a non-empty array, else
/// (signed out, or the personal request failed or gave nothing) the public list.
boost::asio::awaitable<serde::OrderedValue> suggested_profiles(const SocialClient& client,
                                                               std::optional<std::uint32_t> limit);
boost::asio::awaitable<serde::OrderedValue> trending_posts(const SocialClient& client,
                                                           std::optional<std::string> period,
                                                           std::optional<std::uint32_t> limit);
/// Trending tags are public: the request never carries the token.
boost::asio::awaitable<serde::OrderedValue> trending_tags(const SocialClient& client,
                                                          std::optional<std::string> period,
                                                          std::optional<std::uint32_t> limit);

}  // namespace fernwick::social::feed
