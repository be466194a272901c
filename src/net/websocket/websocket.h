#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "net/http/host_map.h"
#include "net/http/proxy_config.h"
#include "net/http/transfer.h"

namespace fernwick::net::websocket {

/// How one websocket connection is opened.
struct ConnectOptions {
  std::string url;           ///< ws:// or wss://
  http::HeaderList headers;  ///< added to the upgrade request, in order
  /// The launcher's proxy: HTTP proxies are asked for a CONNECT tunnel, SOCKS5 proxies for a
  /// SOCKS5 one; loopback servers are reached directly.
  http::ProxyConfig proxy;
  /// Where fixed addresses go instead (the process's map for the built-in addresses).
  std::shared_ptr<const http::HostMap> host_map;
  /// Bounds everything up to the end of the upgrade: name lookup, connection, proxy, TLS.
  std::chrono::milliseconds connect_timeout{30000};
  /// Certificates (PEM) trusted besides the system's, for servers of a private authority.
  std::vector<std::string> extra_trusted_pem;
  /// Largest message accepted; a longer one ends the connection with an error.
  std::uint64_t message_limit = 16u << 20;
  /// Outgoing payload is masked through a buffer of this size: a longer message goes out as
  /// several frames, each a write of its own.
  std::size_t write_buffer = 64 * 1024;
};

/// Why a connection could not be opened.
struct ConnectFailure {
  enum class Stage : std::uint8_t {
    kConnect,  ///< the server (or the proxy, or TLS) was not reached
    kUpgrade,  ///< the server answered, but not with a websocket
  };
  Stage stage = Stage::kConnect;
  std::string message;
  /// The status of a refused upgrade, when the server answered one.
  std::optional<unsigned> status;
};

/// One message received.
struct Message {
  bool text = true;  ///< text or binary
  std::string data;
};

/// How the incoming stream ended.
struct StreamEnd {
  /// The server closed the connection with a close frame (`code`, `reason`); otherwise the
  /// connection broke (`message`).
  bool closed = false;
  std::uint16_t code = 0;  ///< 1005 when the close frame carried no code
  std::string reason;
  std::string message;
};

/// A control frame that arrived (pings are answered on their own).
enum class ControlFrame : std::uint8_t { kPing, kPong, kClose };

/// A websocket client connection over TCP or TLS (certificate and host name checked, SNI sent),
/// its frames sent as they are written (TCP_NODELAY).
///
/// Every operation runs on the executor of the coroutine that opened the connection; one read
/// and one write may be outstanding at a time. abort() may be called from any thread once that
/// executor is a strand.
class WebSocket {
 public:
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  /// Opens a connection: host map, proxy, TLS, upgrade.
  static boost::asio::awaitable<std::expected<std::shared_ptr<WebSocket>, ConnectFailure>> connect(
      ConnectOptions options);

  /// The next text or binary message, or the end of the stream.
  boost::asio::awaitable<std::expected<Message, StreamEnd>> read();

  /// Each answers the failure text, or none once the frame is sent.
  boost::asio::awaitable<std::optional<std::string>> send_text(std::string text);
  boost::asio::awaitable<std::optional<std::string>> send_binary(std::string bytes);
  boost::asio::awaitable<std::optional<std::string>> ping(std::string payload);
  /// Sends a close frame and waits for the server's; the connection is over afterwards.
  boost::asio::awaitable<std::optional<std::string>> close(std::uint16_t code, std::string reason);

  /// Called for every control frame that arrives, on the connection's executor.
  void on_control(std::function<void(ControlFrame, std::string_view payload)> observer);

  /// Drops the connection at once without a close frame; a pending read ends with an error.
  void abort();

  /// The answer to the upgrade request (its headers, for example).
  [[nodiscard]] const http::HeaderList& upgrade_headers() const;

  class Transport;

 private:
  explicit WebSocket(std::shared_ptr<Transport> transport);
  std::shared_ptr<Transport> transport_;
};

}  // namespace fernwick::net::websocket
