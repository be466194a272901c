#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

namespace fernwick::net::loopback {

/// Most bytes of a request head a hand-written listener accepts.
inline constexpr std::size_t kLoopbackHeadLimit = 8192;

/// Reads a whole request head (up to and including the blank line) as text, invalid UTF-8
/// becoming U+FFFD. None when the peer closes or fails first, when the head passes
/// kLoopbackHeadLimit, or when `deadline` runs out: a peer cannot hold the listener by
/// sending slowly or endlessly. Bytes after the head that arrived with it are kept.
boost::asio::awaitable<std::optional<std::string>> read_loopback_head(
    boost::beast::tcp_stream& stream, std::chrono::steady_clock::duration deadline);

}  // namespace fernwick::net::loopback
