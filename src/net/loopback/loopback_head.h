#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace fernwick::net::loopback {

/// Most bytes of a request head a hand-written listener accepts.
inline constexpr std::size_t kLoopbackHeadLimit = 8192;

/// Why no request head was read.
struct HeadError {
  enum class Kind : std::uint8_t {
    Ended,     ///< the peer closed, or the connection was cut short, before the head ended
    TooLong,   ///< the head passed kLoopbackHeadLimit
    TimedOut,  ///< the deadline ran out first
    Failed,    ///< the read failed otherwise; `error` says how
  };
  Kind kind = Kind::Ended;
  boost::system::error_code error;
};

/// Reads a whole request head (up to and including the blank line) as text, invalid UTF-8
/// becoming U+FFFD, so that a peer cannot hold the listener by sending slowly or endlessly.
/// Bytes after the head that arrived with it are kept. The deadline only cancels the read: the
/// socket stays open for its owner to close.
boost::asio::awaitable<std::expected<std::string, HeadError>> read_loopback_head(
    boost::asio::ip::tcp::socket& socket, std::chrono::steady_clock::duration deadline);

}  // namespace fernwick::net::loopback
