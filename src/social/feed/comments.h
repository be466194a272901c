#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "serde/ordered_value.h"
#include "serde/value.h"
#include "social/social_client.h"

namespace fernwick::social::feed {

// Comments of a post and follows of profiles. The listings take the cursor an earlier reply
// handed to the page; none asks for the first page.

boost::asio::awaitable<serde::OrderedValue> comments(const SocialClient& client,
                                                     std::string post_id,
                                                     std::optional<std::string> cursor);
boost::asio::awaitable<serde::OrderedValue> add_comment(const SocialClient& client,
                                                        std::string post_id, std::string text);
boost::asio::awaitable<void> delete_comment(const SocialClient& client, std::string comment_id);
boost::asio::awaitable<void> follow(const SocialClient& client, std::string nickname,
                                    bool following);
boost::asio::awaitable<serde::OrderedValue> followers(const SocialClient& client,
                                                      std::string nickname,
                                                      std::optional<std::string> cursor);
boost::asio::awaitable<serde::OrderedValue> following(const SocialClient& client,
                                                      std::string nickname,
                                                      std::optional<std::string> cursor);

}  // namespace fernwick::social::feed
