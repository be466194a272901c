/*
 * Fetches one page of a release channel by filling in a GET request's context, retry and query
 * options and letting the shared JSON helper send it and decode the answer.
 */
#include "telemetry/updater/launcher_releases.h"

#include "net/http/request.h"

namespace fernwick::telemetry::updater {

boost::asio::awaitable<LauncherReleasePage> fetch_launcher_releases(
    std::string address, bool beta, std::uint32_t page, std::uint32_t page_size,
    std::optional<net::http::HttpClient> client) {
  auto options = net::http::new_request_options("GET", std::move(address));
  options.context = "launcher releases";
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  options.query = {{"channel", beta ? "beta" : "stable"},
                   {"page", std::to_string(page)},
                   {"pageSize", std::to_string(page_size)}};
  // An empty optional is handed on as it is, so choosing a client in that case is left to the
  // request helper.
  options.client = std::move(client);
  co_return co_await net::http::request_json<LauncherReleasePage>(std::move(options));
}

}  // namespace fernwick::telemetry::updater
