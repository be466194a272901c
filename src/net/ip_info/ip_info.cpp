/*
 * Builds the real IP lookup from the service root and one JSON request, and shares a single lookup
 * object across the process. HTTP failures become text here, so the lookup sees them as ordinary
 * results.
 */
#include "net/ip_info/ip_info.h"

#include <cstdlib>
#include <utility>

#include "net/http/http_error.h"
#include "net/http/request.h"
#include "net/http/request_options.h"

namespace fernwick::net::ip_info {

namespace asio = boost::asio;

std::string ip_info_base_url() {
  const char* replaced = std::getenv("FERNWICK_IP_INFO_URL");
  // A variable set to nothing counts as unset.
  if (replaced != nullptr && *replaced != '\0') return replaced;
  return "https://ipinfo.io";
}

IpInfoLookup::Fetch ip_info_request(std::string base_url) {
  return [base_url = std::move(base_url)]() -> asio::awaitable<std::expected<IpInfo, std::string>> {
    net::http::RequestOptions options = net::http::new_request_options("GET", base_url + "/json");
    options.context = "IP info";
    try {
      co_return co_await net::http::request_json<IpInfo>(std::move(options));
    } catch (const net::http::HttpRequestError& failure) {
      co_return std::unexpected(std::string(failure.what()));
    }
  };
}

asio::awaitable<std::optional<IpInfo>> fetch_ip_info() {
  // Built on the first call, so a later change of the environment variable has no effect.
  static IpInfoLookup IP_INFO(ip_info_request(ip_info_base_url()));
  co_return co_await IP_INFO.fetch();
}

}  // namespace fernwick::net::ip_info
