#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "coop/tunnel/tunnel_session.h"
#include "net/yamux/stream.h"
#include "support/run_async.h"

namespace fernwick::coop::tunnel {

/// How a state shows in a failed expectation.
void PrintTo(const TunnelState& state, std::ostream* out);

}  // namespace fernwick::coop::tunnel

namespace fernwick::coop::tunnel::test {

using fernwick::test::run_until_done;

boost::asio::awaitable<void> pause(std::chrono::milliseconds how_long);

/// A stream's preamble: the 4-byte big-endian length and the body.
std::string preamble(std::string_view body);

/// Everything the stream carries until its end; an error is appended as "<error>".
boost::asio::awaitable<std::string> read_all(net::yamux::Stream& stream);

/// A stand-in for the host's LAN world on a loopback port: echoes every connection and closes
/// its side when the other side has finished, counting connections.
class LanEchoServer {
 public:
  explicit LanEchoServer(const boost::asio::any_io_executor& executor);
  [[nodiscard]] std::uint16_t port() const;
  [[nodiscard]] std::size_t connections() const { return *connections_; }
  void stop();

 private:
  std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  std::shared_ptr<std::size_t> connections_ = std::make_shared<std::size_t>(0);
};

/// Records what the tunnel tells the lobby.
class RecordingLobby : public TunnelLobby {
 public:
  boost::asio::awaitable<void> set_tunnel_state(std::string session_id, TunnelState state) override;
  boost::asio::awaitable<bool> tunnel_still_wanted(std::string session_id,
                                                   std::uint16_t lan_port) override;

  [[nodiscard]] std::vector<TunnelState> states() const;
  [[nodiscard]] std::size_t still_wanted_calls() const;

  /// How long recording a state takes (a busy co-op lock, say).
  std::function<std::chrono::milliseconds(const TunnelState&)> delay;
  /// The answer of tunnel_still_wanted.
  std::function<bool()> still_wanted = [] { return true; };

 private:
  mutable std::mutex mutex_;
  std::vector<TunnelState> states_;
  std::size_t still_wanted_calls_ = 0;
};

TunnelState connected(std::uint32_t players);
TunnelState failed(std::string reason);

}  // namespace fernwick::coop::tunnel::test
