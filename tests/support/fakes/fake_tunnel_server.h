#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "net/yamux/session.h"

namespace fernwick::test {

/// One connection to a FakeTunnelServer, as its script sees it (on the server's thread).
class TunnelPeer {
 public:
  virtual ~TunnelPeer() = default;
  /// The next text message; none once the connection ended (binary messages before the Yamux
  /// session starts are skipped).
  virtual boost::asio::awaitable<std::optional<std::string>> read_text() = 0;
  /// The next binary message as it came, for a script that reads the Yamux frames itself
  /// (never together with yamux()); none once the connection ended.
  virtual boost::asio::awaitable<std::optional<std::string>> read_binary() = 0;
  virtual boost::asio::awaitable<void> send_text(std::string text) = 0;
  virtual boost::asio::awaitable<void> send_binary(std::string bytes) = 0;
  /// Sends an empty websocket ping.
  virtual boost::asio::awaitable<void> ping() = 0;
  /// Sends a close frame.
  virtual boost::asio::awaitable<void> close(std::uint16_t code = 1000) = 0;
  /// Cuts the TCP connection.
  virtual void drop() = 0;
  /// The Yamux session (server role) over the binary messages, started on first use; from
  /// then on binary messages belong to it.
  virtual net::yamux::Session& yamux() = 0;
};

/// A loopback tunnel server (ws) whose connections each run a coroutine script, all on one
/// thread of its own. Texts of every connection's first message are recorded.
///
///   FakeTunnelServer server([](TunnelPeer& peer) -> asio::awaitable<void> {
///     co_await peer.read_text();
///     co_await peer.send_text(R"({"type":"auth_ok"})");
///     auto stream = co_await peer.yamux().open();
///   });
class FakeTunnelServer {
 public:
  using Script = std::function<boost::asio::awaitable<void>(TunnelPeer&)>;

  explicit FakeTunnelServer(Script script);
  ~FakeTunnelServer();
  FakeTunnelServer(const FakeTunnelServer&) = delete;
  FakeTunnelServer& operator=(const FakeTunnelServer&) = delete;

  /// "ws://127.0.0.1:PORT" followed by `path`.
  [[nodiscard]] std::string url(std::string_view path = "/tunnel") const;
  [[nodiscard]] std::uint16_t port() const;
  /// Accepted websocket connections so far.
  [[nodiscard]] std::size_t connections() const;
  /// Scripts that have returned.
  [[nodiscard]] std::size_t finished() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace fernwick::test
