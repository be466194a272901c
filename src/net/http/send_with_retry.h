#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "net/http/http_error.h"
#include "net/http/request_options.h"

namespace fernwick::net::http {

/// An answer of any status with its whole body.
struct RawResponse {
  std::uint16_t status = 0;
  std::string body;
};

/// Sends the request on its own client, or else on the shared one taking a fresh handle for
/// every attempt, until an answer arrives that is not to be repeated or the attempts are used
/// up. Answers of any status come back as they are, except that 429 and 5xx answers are
/// repeated while attempts remain. Throws HttpRequestError (Serialize, Transport, Read,
/// Timeout, RetriesExhausted) when no answer is obtained. A multipart body is sent once; a
/// request that is not idempotent is repeated only after a failure that provably never reached
/// the server. Cancelling the awaiting operation ends the attempt in flight or the pause at once.
boost::asio::awaitable<RawResponse> send_with_retry(RequestOptions options);

/// The error for an answer outside 200-299: StatusHinted when the hint function gives a text
/// for it, else Status. The body becomes text with U+FFFD for invalid UTF-8.
HttpRequestError status_error(const std::string& context, std::uint16_t status,
                              std::string_view body, const HintFunction& hint);

}  // namespace fernwick::net::http
