/*
 * Sends a request through send_with_retry and hands back a 2xx answer as cleaned text, raw bytes
 * or nothing; any other status becomes an exception in request_success, which all three front-ends
 * share.
 */
#include "net/http/request.h"

#include <algorithm>

namespace fernwick::net::http {
namespace asio = boost::asio;

namespace detail {

asio::awaitable<RawResponse> request_success(RequestOptions options) {
  // Copied first, because the options are moved away before the status error needs them.
  const std::string context = options.context;
  const HintFunction hint = options.hint;
  RawResponse response = co_await send_with_retry(std::move(options));
  if (response.status < 200 || response.status > 299)
    throw status_error(context, response.status, response.body, hint);
  co_return response;
}

bool is_blank_json(std::string_view body) {
  // An empty body passes too, which is how request_json_or_not_found reports a bodiless 2xx as
  // NotFound.
  return std::ranges::all_of(
      body, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace detail

asio::awaitable<std::string> request_text(RequestOptions options) {
  RawResponse response = co_await detail::request_success(std::move(options));
  co_return util::text::utf8_lossy(response.body);
}

asio::awaitable<std::string> request_bytes(RequestOptions options) {
  RawResponse response = co_await detail::request_success(std::move(options));
  co_return std::move(response.body);
}

asio::awaitable<void> request_no_content(RequestOptions options) {
  co_await detail::request_success(std::move(options));
}

}  // namespace fernwick::net::http
