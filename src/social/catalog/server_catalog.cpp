#include "social/catalog/server_catalog.h"

#include <fmt/format.h>

#include "net/http/request.h"
#include "social/path_segment.h"

namespace fernwick::social::catalog {

namespace asio = boost::asio;
using net::http::request_json;

asio::awaitable<ServerPage> servers_catalog(const SocialClient& client, std::uint32_t page,
                                            std::uint32_t size) {
  const std::string url = client.url(fmt::format("catalog?page={}&size={}", page, size));
  const auto token = co_await client.optional_token();
  co_return co_await request_json<ServerPage>(
      client.request("GET", url, "servers: catalogue", token));
}

asio::awaitable<serde::Value> server_details(const SocialClient& client, std::string id) {
  const std::string url = client.url("catalog/" + path_segment("servers: details", id));
  const auto token = co_await client.optional_token();
  co_return co_await request_json<serde::Value>(
      client.request("GET", url, "servers: details", token));
}

asio::awaitable<std::vector<serde::Value>> server_rules(const SocialClient& client,
                                                        std::string id) {
  const std::string url = client.url("catalog/" + path_segment("servers: rules", id) + "/rules");
  co_return co_await request_json<std::vector<serde::Value>>(
      client.request("GET", url, "servers: rules", std::nullopt));
}

}  // namespace fernwick::social::catalog
