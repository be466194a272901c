#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_response.h"
#include "support/test_certificate.h"

namespace fernwick::test {

/// Where a FakeWebSocketServer listens and how it answers upgrades.
struct FakeWebSocketOptions {
  std::string address = "127.0.0.1";
  /// Serves wss with this certificate when set.
  std::optional<TestCertificate> tls;
  /// Answers every upgrade with this status instead of switching protocols.
  std::optional<unsigned> refuse_status;
  /// Waits this long before answering an upgrade (a slow service).
  std::chrono::milliseconds answer_after{0};
};

/// The upgrade request of one connection.
struct UpgradeRecord {
  std::string target;
  HeaderList headers;
  std::string server_name;  ///< the TLS SNI name, empty without
  std::chrono::steady_clock::time_point received_at;
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

/// One accepted websocket connection, as its script sees it (on the connection's own thread).
class FakeWebSocketPeer {
 public:
  virtual ~FakeWebSocketPeer() = default;
  [[nodiscard]] virtual const UpgradeRecord& upgrade() const = 0;
  virtual void send_text(std::string_view text) = 0;
  virtual void send_binary(std::string_view bytes) = 0;
  virtual void ping(std::string_view payload = {}) = 0;
  /// Sends a close frame with the code and reason and waits for the client's answer.
  virtual void close(std::uint16_t code, std::string_view reason = {}) = 0;
  /// Cuts the TCP connection without a close frame.
  virtual void drop() = 0;
  /// The next text or binary message; none once the client closed or the connection broke.
  /// Pongs are noted in pongs().
  virtual std::optional<std::string> read() = 0;
  /// The close code the client sent, once it sent one.
  [[nodiscard]] virtual std::optional<std::uint16_t> client_close_code() const = 0;
  [[nodiscard]] virtual std::size_t pongs() const = 0;
};

/// A loopback websocket server (ws, or wss with a test certificate) whose connections each run
/// a script on their own thread and whose upgrade requests are recorded.
///
///   FakeWebSocketServer server;
///   server.on_connection([](FakeWebSocketPeer& peer) { peer.send_text("hi"); peer.read(); });
///
/// The default script reads until the client goes. The server's destructor cuts every
/// connection and waits for the scripts to end.
class FakeWebSocketServer {
 public:
  using Script = std::function<void(FakeWebSocketPeer&)>;

  explicit FakeWebSocketServer(FakeWebSocketOptions options = {});
  ~FakeWebSocketServer();
  FakeWebSocketServer(const FakeWebSocketServer&) = delete;
  FakeWebSocketServer& operator=(const FakeWebSocketServer&) = delete;

  void on_connection(Script script);
  /// "ws://ADDRESS:PORT" (or wss) followed by `path`.
  [[nodiscard]] std::string url(std::string_view path = "/") const;
  [[nodiscard]] std::uint16_t port() const;
  /// Every upgrade request so far (refused ones included), in arrival order.
  [[nodiscard]] std::vector<UpgradeRecord> upgrades() const;
  /// Accepted TCP connections, upgraded or not.
  [[nodiscard]] std::size_t connections() const;
  /// Scripts that have returned.
  [[nodiscard]] std::size_t finished_sessions() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fernwick::test
