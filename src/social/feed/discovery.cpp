/*
 * Looks up profiles, posts and tags for the page. Query values are collected as pairs of a name
 * and an optional text, and url_with_query turns them into the URL. Search and trending posts
 * leave the token to optional_read, trending tags never ask for it, and suggestions may take two
 * requests: a personal one, then a public one.
 */
#include "social/feed/discovery.h"

#include "core/error.h"
#include "net/http/request.h"

namespace fernwick::social::feed {
namespace {

namespace asio = boost::asio;
using net::http::request_json;

// Keeps "no limit" apart from a limit of zero: nullopt stays nullopt, 0 becomes "0" and 20 becomes
// "20".
std::optional<std::string> decimal(std::optional<std::uint32_t> limit) {
  if (!limit) return std::nullopt;
  return std::to_string(*limit);
}

// The array test must come first, since as_array is only meant for an array; null, an object and
// [] all give false.
bool non_empty_array(const serde::Value& value) {
  return value.is_array() && !value.as_array().empty();
}

// The personal suggestions, or none when they cannot stand in for the public list.
asio::awaitable<std::optional<serde::OrderedValue>> personal_suggestions(const SocialClient& client,
                                                                         const std::string& url,
                                                                         const std::string& token) {
  // Only Error is caught, so an exception of another type still reaches the caller. The fallback
  // request is left to the caller, as co_await is not allowed inside a catch handler.
  try {
    auto reply = co_await request_json<serde::OrderedValue>(
        client.request("GET", url, "social: suggested profiles", token));
    if (non_empty_array(reply)) co_return reply;
  } catch (const Error&) {
    // Any failure of the personal list falls back to the public one, unreported.
  }
  co_return std::nullopt;
}

}  // namespace

asio::awaitable<serde::OrderedValue> search_profiles(const SocialClient& client, std::string q,
                                                     std::optional<std::uint32_t> limit) {
  const QueryPairs pairs = {{"q", std::move(q)}, {"limit", decimal(limit)}};
  co_return co_await client.optional_read<serde::OrderedValue>(
      client.url_with_query("profiles", pairs), "social: search profiles");
}

asio::awaitable<serde::OrderedValue> suggested_profiles(const SocialClient& client,
                                                        std::optional<std::uint32_t> limit) {
  const QueryPairs pairs = {{"limit", decimal(limit)}};
  const std::string url = client.url_with_query("suggested-profiles", pairs);
  // Signed out, the personal request is skipped. Signed in, a reply of [] or a failed request
  // yields nullopt and control drops to the public request below, with the same URL and limit.
  if (const auto token = co_await client.optional_token()) {
    if (auto personal = co_await personal_suggestions(client, url, *token))
      co_return std::move(*personal);
  }
  // This request stands outside the try block, so its failure is the one the page sees. Its own
  // context string tells it apart from the personal attempt.
  co_return co_await request_json<serde::OrderedValue>(
      client.request("GET", url, "social: suggested profiles (public)", std::nullopt));
}

asio::awaitable<serde::OrderedValue> trending_posts(const SocialClient& client,
                                                    std::optional<std::string> period,
                                                    std::optional<std::uint32_t> limit) {
  const QueryPairs pairs = {{"period", std::move(period)}, {"limit", decimal(limit)}};
  co_return co_await client.optional_read<serde::OrderedValue>(
      client.url_with_query("posts/trending", pairs), "social: trending posts");
}

asio::awaitable<serde::OrderedValue> trending_tags(const SocialClient& client,
                                                   std::optional<std::string> period,
                                                   std::optional<std::uint32_t> limit) {
  const QueryPairs pairs = {{"period", std::move(period)}, {"limit", decimal(limit)}};
  co_return co_await request_json<serde::OrderedValue>(client.request(
      "GET", client.url_with_query("tags/trending", pairs), "social: trending tags", std::nullopt));
}

}  // namespace fernwick::social::feed
