/*
 * Connects the shared IP lookup to an HTTP request for the service's JSON answer, turning a failed
 * request into an error value.
 */
#include "util/ip_info/ip_info.h"

#include <cstdlib>
#include <utility>

#include "util/http/http_error.h"
#include "util/http/request.h"
#include "util/http/request_options.h"

namespace fernwick::util {

namespace asio = boost::asio;

std::string ip_info_base_url() {
  const char* replaced = std::getenv("FERNWICK_IP_INFO_URL");
  if (replaced != nullptr && *replaced != '\0') return replaced;
  return "https://ipinfo.io";
}

IpInfoLookup::Fetch ip_info_request(std::string base_url) {
  // The URL lives in the closure, not in the coroutine's frame, so the closure must outlive the
  // start of the call.
  return [base_url = std::move(base_url)]()
             -> asio::awaitable<std::expected<IpInfo, std::string>> {
    http::RequestOptions options = http::new_request_options("GET", base_url + "/json");
    options.context = "IP info";
    try {
      co_return co_await http::request_json<IpInfo>(std::move(options));
    } catch (const http::HttpRequestError& failure) {
      co_return std::unexpected(std::string(failure.what()));
    }
  };
}

asio::awaitable<std::optional<IpInfo>> fetch_ip_info() {
  // Built on the first call; later changes to the environment variable have no effect.
  static IpInfoLookup IP_INFO(ip_info_request(ip_info_base_url()));
  co_return co_await IP_INFO.fetch();
}

}  // namespace fernwick::util
