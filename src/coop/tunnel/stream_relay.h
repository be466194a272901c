#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "net/yamux/stream.h"

namespace fernwick::coop::tunnel {

/// The largest preamble body a stream may announce.
inline constexpr std::uint32_t kMaxPreambleLength = 4096;
/// A stream whose preamble has not fully arrived by then is closed.
inline constexpr std::chrono::milliseconds kPreambleTimeout{10000};

/// Reads the stream's preamble (a 4-byte big-endian length, then that much JSON), connects to
/// 127.0.0.1:lan_port and copies both ways until both sides have finished, each side's end
/// closing the other's sending direction. Answers why the relay ended early, or none.
boost::asio::awaitable<std::optional<std::string>> relay_tunnel_stream(
    net::yamux::Stream& stream, std::uint16_t lan_port,
    std::chrono::milliseconds preamble_timeout = kPreambleTimeout);

/// The task of one player stream: relays it and logs a failure as "coop: player stream ended:
/// {}". The stream and the LAN connection are closed when it returns.
boost::asio::awaitable<void> forward_tunnel_stream(
    net::yamux::Stream stream, std::uint16_t lan_port,
    std::chrono::milliseconds preamble_timeout = kPreambleTimeout);

}  // namespace fernwick::coop::tunnel
