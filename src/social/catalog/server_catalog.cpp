/*
 * Builds the catalogue URLs through the client and decodes the JSON replies. The page and the
 * details go through optional_read, which deals with the token itself; server_rules assembles its
 * own request instead, so that it can fix the token to none whatever the session is.
 */
#include "social/catalog/server_catalog.h"

#include <fmt/format.h>

#include "net/http/request.h"
#include "social/path_segment.h"

namespace fernwick::social::catalog {

namespace asio = boost::asio;
using net::http::request_json;

asio::awaitable<ServerPage> servers_catalog(const SocialClient& client, std::uint32_t page,
                                            std::uint32_t size) {
  // Both numbers are unsigned and format as plain digits: page 2 with size 20 gives
  // "catalog?page=2&size=20".
  co_return co_await client.optional_read<ServerPage>(
      client.url(fmt::format("catalog?page={}&size={}", page, size)), "servers: catalogue");
}

asio::awaitable<serde::OrderedValue> server_details(const SocialClient& client, std::string id) {
  co_return co_await client.optional_read<serde::OrderedValue>(
      client.url("catalog/" + path_segment("servers: details", id)), "servers: details");
}

asio::awaitable<std::vector<serde::OrderedValue>> server_rules(const SocialClient& client,
                                                               std::string id) {
  const std::string url = client.url("catalog/" + path_segment("servers: rules", id) + "/rules");
  co_return co_await request_json<std::vector<serde::OrderedValue>>(
      client.request("GET", url, "servers: rules", std::nullopt));
}

}  // namespace fernwick::social::catalog
