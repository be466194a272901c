/*
 * Reads any profile by nickname and reads or updates the user's own. The public read goes through
 * optional_read, while both "me/profile" calls require a token, which is what tells the service
 * whose profile is meant.
 */
#include "social/feed/profiles.h"

#include "net/http/request.h"
#include "social/path_segment.h"

namespace fernwick::social::feed {

namespace asio = boost::asio;
using net::http::request_json;

asio::awaitable<serde::OrderedValue> profile(const SocialClient& client, std::string nickname) {
  // Encoding the nickname as one segment keeps a "/" in it from reaching a different path.
  const std::string path = "profiles/" + path_segment("social: profile", nickname);
  co_return co_await client.optional_read<serde::OrderedValue>(client.url(path), "social: profile");
}

asio::awaitable<serde::OrderedValue> my_profile(const SocialClient& client) {
  const std::string token = co_await client.required_token();
  co_return co_await request_json<serde::OrderedValue>(
      client.request("GET", client.url("me/profile"), "social: my profile", token));
}

asio::awaitable<serde::OrderedValue> update_profile(const SocialClient& client,
                                                    serde::OrderedValue profile) {
  const std::string token = co_await client.required_token();
  // Reading and updating share one URL; the PUT verb and the body make the difference.
  auto options = client.request("PUT", client.url("me/profile"), "social: update profile", token);
  options.with_json_body(profile);
  co_return co_await request_json<serde::OrderedValue>(std::move(options));
}

}  // namespace fernwick::social::feed
