#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "serde/ordered_value.h"
#include "serde/value.h"
#include "social/feed/feed_records.h"
#include "social/social_client.h"

namespace fernwick::social::feed {

// The feed and single posts. Identifiers from the page travel as one encoded path segment.

/// A page of the feed under the filter; signed out, the public feed.
boost::asio::awaitable<FeedPage> feed(const SocialClient& client, FeedQuery query);
/// One post as the service describes it.
boost::asio::awaitable<serde::OrderedValue> post(const SocialClient& client, std::string id);
/// Publishes the post as the page composed it; answers the service's reply.
boost::asio::awaitable<serde::OrderedValue> create_post(const SocialClient& client,
                                                        serde::OrderedValue post);
boost::asio::awaitable<void> delete_post(const SocialClient& client, std::string id);
/// Tells the service that the user has seen the post.
boost::asio::awaitable<void> view_post(const SocialClient& client, std::string id);
boost::asio::awaitable<void> like_post(const SocialClient& client, std::string id, bool liked);
boost::asio::awaitable<void> bookmark_post(const SocialClient& client, std::string id,
                                           bool bookmarked);
/// A page of the user's bookmarked posts; no cursor asks for the first page.
boost::asio::awaitable<FeedPage> bookmarks(const SocialClient& client,
                                           std::optional<std::string> cursor);

/// The body of the writes that only mark something: the empty JSON object.
serde::Value empty_object();

}  // namespace fernwick::social::feed
