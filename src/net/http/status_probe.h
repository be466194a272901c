#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "net/http/http_client.h"

namespace fernwick::net::http {

/// Sends one GET of `url` with no headers of its own and no retry, and answers the status of
/// the response head, whatever it is, without reading the body: the connection check of the
/// proxy settings. When no head arrives the error is the client's text (bad URL, connection,
/// proxy, TLS, time-out).
boost::asio::awaitable<std::expected<std::uint16_t, std::string>> fetch_status(
    const HttpClient& client, std::string url, std::chrono::milliseconds timeout);

}  // namespace fernwick::net::http
