#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/error_code.hpp>

namespace fernwick::net::loopback {

/// Content type of the plain-text answers of the launcher's loopback listeners.
inline constexpr std::string_view kPlainTextUtf8 = "text/plain; charset=utf-8";

/// The whole one-shot response: status line, Content-Type, Content-Length (UTF-8 bytes of the
/// body), Connection: close, blank line, body. No other header is ever sent.
std::string format_loopback_response(std::string_view status, std::string_view content_type,
                                     std::string_view body);

/// Largest request a loopback listener looks at; what arrives later is never read.
inline constexpr std::size_t kLoopbackRequestLimit = 4096;

/// One read of at most 4096 bytes, turned into text (invalid UTF-8 becomes U+FFFD). It does not
/// wait for the end of the head: callers only need the request line. A closed peer gives "".
template <class Stream>
boost::asio::awaitable<std::expected<std::string, boost::system::error_code>> read_loopback_request(
    Stream& stream);

/// Writes the response of format_loopback_response and returns. A write failure (peer gone) is
/// dropped on purpose: the exchange is over either way and the caller closes the connection.
template <class Stream>
boost::asio::awaitable<void> write_loopback_response(Stream& stream, std::string_view status,
                                                     std::string_view content_type,
                                                     std::string_view body) {
  namespace asio = boost::asio;
  const std::string response = format_loopback_response(status, content_type, body);
  auto [ec, written] = co_await asio::async_write(stream, asio::buffer(response),
                                                  asio::as_tuple(asio::use_awaitable));
  (void)ec;
  (void)written;
}

/// utf8_lossy, kept out of line so the template does not pull the text library into every user.
std::string loopback_request_text(std::string_view bytes);

template <class Stream>
boost::asio::awaitable<std::expected<std::string, boost::system::error_code>> read_loopback_request(
    Stream& stream) {
  namespace asio = boost::asio;
  std::array<char, kLoopbackRequestLimit> buffer{};
  auto [ec, n] =
      co_await stream.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
  if (ec == asio::error::eof) co_return std::string();
  if (ec) co_return std::unexpected(ec);
  co_return loopback_request_text(std::string_view(buffer.data(), n));
}

}  // namespace fernwick::net::loopback
