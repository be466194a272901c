/*
 * Sends the comment and follow requests of the social service. The three listings share one helper
 * that builds the path and goes through optional_read, so they also work signed out. The three
 * changes first await required_token, then build the path and send their own request. An id or
 * nickname passes through path_segment before it is joined to a path.
 */
#include "social/feed/comments.h"

#include "net/http/request.h"
#include "social/feed/posts.h"
#include "social/path_segment.h"

namespace fernwick::social::feed {

// The JSON body of add_comment: the text "hi" is sent as an object whose one key, "text", holds
// "hi".
struct CommentBody {
  std::string text;
};

}  // namespace fernwick::social::feed

template <>
struct fernwick::serde::Record<fernwick::social::feed::CommentBody> {
  static constexpr std::string_view name = "CommentBody";
  static constexpr auto fields =
      std::tuple{field("text", &fernwick::social::feed::CommentBody::text)};
};

namespace fernwick::social::feed {
namespace {

namespace asio = boost::asio;
using net::http::request_json;
using net::http::request_no_content;

// A listing under "{collection}/{id}/{what}", with the cursor as its only query pair.
asio::awaitable<serde::OrderedValue> listing(const SocialClient& client, std::string_view context,
                                             std::string_view collection, std::string_view id,
                                             std::string_view what,
                                             std::optional<std::string> cursor) {
  // The views point into strings owned by the caller's coroutine frame. That holds because each
  // caller awaits listing in the same expression; an awaitable kept beyond the caller's frame
  // would read dangling views. With "posts" and "comments" the path is "posts/", the id's segment,
  // then "/comments".
  const std::string path =
      std::string(collection) + "/" + path_segment(context, id) + "/" + std::string(what);
  const QueryPairs pairs = {{"cursor", std::move(cursor)}};
  co_return co_await client.optional_read<serde::OrderedValue>(client.url_with_query(path, pairs),
                                                               std::string(context));
}

}  // namespace

asio::awaitable<serde::OrderedValue> comments(const SocialClient& client, std::string post_id,
                                              std::optional<std::string> cursor) {
  co_return co_await listing(client, "social: comments", "posts", post_id, "comments",
                             std::move(cursor));
}

asio::awaitable<serde::OrderedValue> add_comment(const SocialClient& client, std::string post_id,
                                                 std::string text) {
  // The token comes before anything else, so when required_token throws, no path is built and
  // nothing is sent.
  const std::string token = co_await client.required_token();
  const std::string path = "posts/" + path_segment("social: add comment", post_id) + "/comments";
  auto options = client.request("POST", client.url(path), "social: add comment", token);
  options.with_json_body(CommentBody{std::move(text)});
  co_return co_await request_json<serde::OrderedValue>(std::move(options));
}

asio::awaitable<void> delete_comment(const SocialClient& client, std::string comment_id) {
  const std::string token = co_await client.required_token();
  const std::string path = "comments/" + path_segment("social: delete comment", comment_id);
  co_await request_no_content(
      client.request("DELETE", client.url(path), "social: delete comment", token));
}

asio::awaitable<void> follow(const SocialClient& client, std::string nickname, bool following) {
  const std::string token = co_await client.required_token();
  const std::string path = "profiles/" + path_segment("social: follow", nickname) + "/follow";
  // One path serves both directions and the method alone tells them apart: true sends POST to
  // follow, false sends DELETE to unfollow.
  auto options =
      client.request(following ? "POST" : "DELETE", client.url(path), "social: follow", token);
  // Only the POST carries a body, an empty object; the DELETE goes out without one.
  if (following) options.with_json_body(empty_object());
  co_await request_no_content(std::move(options));
}

asio::awaitable<serde::OrderedValue> followers(const SocialClient& client, std::string nickname,
                                               std::optional<std::string> cursor) {
  co_return co_await listing(client, "social: followers", "profiles", nickname, "followers",
                             std::move(cursor));
}

asio::awaitable<serde::OrderedValue> following(const SocialClient& client, std::string nickname,
                                               std::optional<std::string> cursor) {
  co_return co_await listing(client, "social: following", "profiles", nickname, "following",
                             std::move(cursor));
}

}  // namespace fernwick::social::feed
