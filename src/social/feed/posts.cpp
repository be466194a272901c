/*
 * Turns the feed, post and bookmark operations into HTTP requests, one per call. The feed and the
 * single post are read through optional_read, while the other operations await required_token
 * before they build a request, so a failure there sends nothing. An identifier goes through
 * path_segment before it joins a path, and each call passes a "social: ..." label along with its
 * request. The functions are coroutines that take the client by reference, so it must outlive the
 * awaited call; the strings and records are taken by value and live in the coroutine's own frame.
 */
#include "social/feed/posts.h"

#include "net/http/request.h"
#include "social/path_segment.h"

namespace fernwick::social::feed {
namespace {

namespace asio = boost::asio;
using net::http::request_json;
using net::http::request_no_content;

// The suffix is appended as it stands, without encoding, so it must be a fixed text with its own
// leading slash: "a1" with "/like" gives "posts/a1/like".
std::string post_path(std::string_view context, std::string_view id, std::string_view rest = {}) {
  return "posts/" + path_segment(context, id) + std::string(rest);
}

// POST with the empty object to set a mark, DELETE without a body to clear it.
asio::awaitable<void> set_mark(const SocialClient& client, std::string_view context,
                               std::string_view id, std::string_view mark, bool on) {
  // The views passed in are used after this suspension, so the strings behind them must stay alive
  // until set_mark has finished.
  const std::string token = co_await client.required_token();
  auto options = client.request(on ? "POST" : "DELETE", client.url(post_path(context, id, mark)),
                                std::string(context), token);
  if (on) options.with_json_body(empty_object());
  co_await request_no_content(std::move(options));
}

}  // namespace

serde::Value empty_object() { return serde::Value(serde::Value::Object{}); }

asio::awaitable<FeedPage> feed(const SocialClient& client, FeedQuery query) {
  // Query values are text, so 20 becomes "20"; an absent limit stays nullopt and is not turned
  // into "0".
  const std::optional<std::string> limit =
      query.limit ? std::optional(std::to_string(*query.limit)) : std::nullopt;
  // Two keys differ from the member names: kind travels as "type" and query as "q".
  const QueryPairs pairs = {{"cursor", query.cursor}, {"limit", limit},   {"type", query.kind},
                            {"author", query.author}, {"tag", query.tag}, {"q", query.query},
                            {"mode", query.mode}};
  co_return co_await client.optional_read<FeedPage>(client.url_with_query("posts", pairs),
                                                    "social: feed");
}

asio::awaitable<serde::OrderedValue> post(const SocialClient& client, std::string id) {
  co_return co_await client.optional_read<serde::OrderedValue>(
      client.url(post_path("social: post", id)), "social: post");
}

asio::awaitable<serde::OrderedValue> create_post(const SocialClient& client,
                                                 serde::OrderedValue post) {
  const std::string token = co_await client.required_token();
  auto options = client.request("POST", client.url("posts"), "social: create post", token);
  // The body is attached before the options are moved into the request; afterwards they must not
  // be used.
  options.with_json_body(post);
  co_return co_await request_json<serde::OrderedValue>(std::move(options));
}

asio::awaitable<void> delete_post(const SocialClient& client, std::string id) {
  const std::string token = co_await client.required_token();
  co_await request_no_content(client.request(
      "DELETE", client.url(post_path("social: delete post", id)), "social: delete post", token));
}

asio::awaitable<void> view_post(const SocialClient& client, std::string id) {
  const std::string token = co_await client.required_token();
  auto options = client.request("POST", client.url(post_path("social: view post", id, "/view")),
                                "social: view post", token);
  options.with_json_body(empty_object());
  co_await request_no_content(std::move(options));
}

asio::awaitable<void> like_post(const SocialClient& client, std::string id, bool liked) {
  // Awaiting right here keeps id in this frame for as long as set_mark holds a view of it.
  co_await set_mark(client, "social: like", id, "/like", liked);
}

asio::awaitable<void> bookmark_post(const SocialClient& client, std::string id, bool bookmarked) {
  co_await set_mark(client, "social: bookmark", id, "/bookmark", bookmarked);
}

asio::awaitable<FeedPage> bookmarks(const SocialClient& client, std::optional<std::string> cursor) {
  // Unlike the feed, bookmarks belong to one user, so the token is required even for this read.
  const std::string token = co_await client.required_token();
  const QueryPairs pairs = {{"cursor", std::move(cursor)}};
  co_return co_await request_json<FeedPage>(client.request(
      "GET", client.url_with_query("me/bookmarks", pairs), "social: bookmarks", token));
}

}  // namespace fernwick::social::feed
