#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "net/http/http_error.h"
#include "net/http/request_options.h"
#include "net/http/send_with_retry.h"
#include "serde/error.h"
#include "serde/json.h"
#include "util/text/utf8.h"

namespace fernwick::net::http {

/// The typed front-ends of the request layer. Each sends through send_with_retry (whose
/// errors pass through unchanged) and turns an answer outside 200-299 into status_error();
/// every failure is an HttpRequestError.

/// The body of a 2xx answer as text (invalid UTF-8 becomes U+FFFD).
boost::asio::awaitable<std::string> request_text(RequestOptions options);

/// The body of a 2xx answer as it came.
boost::asio::awaitable<std::string> request_bytes(RequestOptions options);

/// Success for a 2xx answer; the body is dropped.
boost::asio::awaitable<void> request_no_content(RequestOptions options);

namespace detail {

/// The 2xx answer of the request, or the status error of any other.
boost::asio::awaitable<RawResponse> request_success(RequestOptions options);

/// Whether the body holds nothing but JSON white space (blank, tab, line feed, return).
bool is_blank_json(std::string_view body);

template <class T>
T decode_body(const std::string& context, const RawResponse& response) {
  try {
    return serde::from_json<T>(response.body);
  } catch (const serde::Error& failure) {
    throw HttpRequestError::decode(context, response.status, util::text::utf8_lossy(response.body),
                                   failure.what());
  }
}

}  // namespace detail

/// The body of a 2xx answer read as one T; a body that is not a T fails with Decode.
template <serde::Serializable T>
boost::asio::awaitable<T> request_json(RequestOptions options) {
  const std::string context = options.context;
  RawResponse response = co_await detail::request_success(std::move(options));
  co_return detail::decode_body<T>(context, response);
}

/// As request_json, but absence is its own outcome: a 404, or a 2xx with an empty or blank
/// body, fails with NotFound carrying `message` (shown alone, without the context).
template <serde::Serializable T>
boost::asio::awaitable<T> request_json_or_not_found(RequestOptions options, std::string message) {
  const std::string context = options.context;
  const HintFunction hint = options.hint;
  RawResponse response = co_await send_with_retry(std::move(options));
  if (response.status == 404) throw HttpRequestError::not_found(std::move(message));
  if (response.status < 200 || response.status > 299)
    throw status_error(context, response.status, response.body, hint);
  if (detail::is_blank_json(response.body)) throw HttpRequestError::not_found(std::move(message));
  co_return detail::decode_body<T>(context, response);
}

}  // namespace fernwick::net::http
