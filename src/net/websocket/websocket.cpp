/*
 * Opens websocket client connections and carries messages over them. connect() maps and parses the
 * URL, chooses a direct or proxied route, resolves and dials, opens the tunnel if one is needed,
 * then hands the TCP stream to a plain or TLS transport for the remaining handshakes. One deadline
 * fixed at the start is shared by these steps. Afterwards the public methods forward to the
 * transport; the TLS one wraps a stream transport and delegates to it. Network errors come back as
 * values for the caller to inspect.
 */
#include "net/websocket/websocket.h"

#include <algorithm>

#include <fmt/format.h>
#include <openssl/ssl.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "net/websocket/no_throw.h"
#include "net/websocket/proxy_tunnel.h"
#include "net/websocket/websocket_address.h"

namespace fernwick::net::websocket {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;

// Wraps a failure so that connect() can co_return it directly; the status stays empty for failures
// that come before any HTTP answer.
std::unexpected<ConnectFailure> failure(ConnectFailure::Stage stage, std::string message,
                                        std::optional<unsigned> status = std::nullopt) {
  return std::unexpected(ConnectFailure{stage, std::move(message), status});
}

// Never less than 1 ms: a deadline passed 250 ms ago would give -250, and the caller gets 1
// instead, so the next step simply times out almost at once.
std::chrono::milliseconds left_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds(1));
}

// The name lookup, bounded by the deadline (the resolver has no time limit of its own).
asio::awaitable<std::expected<tcp::resolver::results_type, std::string>> resolve(
    std::string host, std::uint16_t port, Clock::time_point deadline) {
  auto executor = co_await asio::this_coro::executor;
  // Shared with the timer's handler, which may still run after this coroutine has finished and
  // must not find the resolver destroyed.
  auto resolver = std::make_shared<tcp::resolver>(executor);
  asio::steady_timer timer(executor, deadline);
  // A cancelled timer also calls this handler, but with an error set; only a real expiry cancels
  // the lookup.
  timer.async_wait([resolver](boost::system::error_code error) {
    if (!error) resolver->cancel();
  });
  auto [error, results] = co_await resolver->async_resolve(host, std::to_string(port), kNoThrow);
  timer.cancel();
  // Cancelling the resolver completes the lookup with operation_aborted, which is how an expired
  // timer is told apart from a lookup that failed by itself.
  if (error == asio::error::operation_aborted) {
    co_return std::unexpected(fmt::format("looking up {} timed out", host));
  }
  if (error)
    co_return std::unexpected(fmt::format("failed to look up {}: {}", host, error.message()));
  co_return results;
}

// Copies the fields into strings of their own, because the field views point into the response, a
// local of the handshake. A repeated header stays as separate entries.
http::HeaderList headers_of(const ws::response_type& response) {
  http::HeaderList headers;
  for (const auto& field : response) {
    headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  return headers;
}

}  // namespace

/// The connection behind a WebSocket, over plain TCP or over TLS.
class WebSocket::Transport {
 public:
  virtual ~Transport() = default;
  virtual asio::awaitable<std::optional<ConnectFailure>> handshake(const WebSocketAddress& address,
                                                                   const ConnectOptions& options,
                                                                   Clock::time_point deadline) = 0;
  virtual asio::awaitable<std::expected<Message, StreamEnd>> read() = 0;
  virtual asio::awaitable<std::optional<std::string>> write(bool text, std::string data) = 0;
  virtual asio::awaitable<std::optional<std::string>> ping(std::string payload) = 0;
  virtual asio::awaitable<std::optional<std::string>> close(std::uint16_t code,
                                                            std::string reason) = 0;
  virtual void abort() = 0;
  virtual asio::any_io_executor executor() = 0;

  // Set through WebSocket::on_control and called for incoming control frames; while it is empty
  // they go unreported.
  std::function<void(ControlFrame, std::string_view)> observer;
  // Filled by handshake() from the server's answer; empty until then.
  http::HeaderList upgrade_headers;
};

namespace {

// The websocket protocol over any lower stream: used directly for plain TCP, and as the inner part
// of TlsTransport for TLS.
template <class NextLayer>
class StreamTransport final : public WebSocket::Transport {
 public:
  // Passes its arguments on to the lower stream: a TCP stream alone, or a TCP stream and the TLS
  // context.
  template <class... Args>
  explicit StreamTransport(Args&&... args) : stream_(std::forward<Args>(args)...) {}

  /// The transport whose observer hears the control frames: this one, or the one it serves.
  void report_to(Transport& owner) { owner_ = &owner; }

  asio::awaitable<std::optional<ConnectFailure>> handshake(const WebSocketAddress& address,
                                                           const ConnectOptions& options,
                                                           Clock::time_point deadline) override {
    // The headers are captured by value because the stream keeps the decorator beyond this call.
    // insert() adds a field rather than replacing one, so a name given twice is sent twice.
    stream_.set_option(ws::stream_base::decorator([headers = options.headers](ws::request_type& r) {
      for (const auto& [name, value] : headers) r.insert(name, value);
    }));
    // The upgrade gets what is left of the connect deadline; there is no idle limit and no
    // automatic keep-alive ping.
    stream_.set_option(
        ws::stream_base::timeout{left_until(deadline), ws::stream_base::none(), false});
    stream_.read_message_max(options.message_limit);
    // Outgoing frames are masked through this buffer; the default 4 KiB splits a large message
    // into many small frames and writes.
    stream_.write_buffer_bytes(std::max<std::size_t>(options.write_buffer, 8));
    // The observer is looked up at each frame, so one installed after the handshake is still
    // heard. The payload view is valid only during the call.
    stream_.control_callback([this](ws::frame_type kind, beast::string_view payload) {
      if (!owner_->observer) return;
      const ControlFrame frame = kind == ws::frame_type::ping   ? ControlFrame::kPing
                                 : kind == ws::frame_type::pong ? ControlFrame::kPong
                                                                : ControlFrame::kClose;
      owner_->observer(frame, std::string_view(payload.data(), payload.size()));
    });
    // The websocket layer has its own timeouts, and Beast requires the TCP stream's timer to be
    // off beneath it. Left on, the limit set while dialling or during TLS would later cut off the
    // open connection.
    beast::get_lowest_layer(stream_).expires_never();
    ws::response_type response;
    auto [error] =
        co_await stream_.async_handshake(response, address.host_header(), address.target, kNoThrow);
    upgrade_headers = headers_of(response);
    if (!error) {
      // Beast applies the handshake timeout to the closing handshake as well. Without this reset,
      // the few milliseconds that may be left of the connect time would limit a later close().
      stream_.set_option(
          ws::stream_base::timeout{ws::stream_base::none(), ws::stream_base::none(), false});
      co_return std::nullopt;
    }
    const unsigned status = response.result_int();
    if (status == 0) co_return ConnectFailure{ConnectFailure::Stage::kConnect, error.message()};
    // A 403 answer, for instance, gives a text ending in "(HTTP 403)" and 403 in the status field.
    co_return ConnectFailure{ConnectFailure::Stage::kUpgrade,
                             fmt::format("{} (HTTP {})", error.message(), status), status};
  }

  asio::awaitable<std::expected<Message, StreamEnd>> read() override {
    // Read straight into the text the message is handed out as: no second copy.
    std::string data;
    auto buffer = asio::dynamic_buffer(data);
    // Completes with a whole message, its fragments joined. Beast handles incoming control frames
    // inside reads, so keep a read pending for pings to be answered and the observer to be called.
    auto [error, size] = co_await stream_.async_read(buffer, kNoThrow);
    // The server's close frame is reported with its code and reason; other errors, such as a lost
    // connection or a message over the limit, fall through to the broken case below.
    if (error == ws::error::closed) {
      const auto& reason = stream_.reason();
      co_return std::unexpected(StreamEnd{true,
                                          static_cast<std::uint16_t>(reason.code),
                                          std::string(reason.reason.data(), reason.reason.size()),
                                          {}});
    }
    if (error) co_return std::unexpected(StreamEnd{false, 0, {}, error.message()});
    // The dynamic buffer may have grown the string beyond the bytes received, so it is trimmed to
    // the message.
    data.resize(size);
    co_return Message{stream_.got_text(), std::move(data)};
  }

  // The data is taken by value so that it lives in the coroutine's frame until the write
  // completes; the buffer passed to the stream only points at it.
  asio::awaitable<std::optional<std::string>> write(bool text, std::string data) override {
    // Text or binary is a setting of the stream, not of one write, so it is set again before each
    // message.
    stream_.text(text);
    auto [error, size] = co_await stream_.async_write(asio::buffer(data), kNoThrow);
    co_return error ? std::optional(error.message()) : std::nullopt;
  }

  asio::awaitable<std::optional<std::string>> ping(std::string payload) override {
    // The protocol allows a control frame at most 125 payload bytes; a 130-byte payload is sent as
    // its first 125.
    if (payload.size() > 125) payload.resize(125);
    auto [error] =
        co_await stream_.async_ping(ws::ping_data(payload.data(), payload.size()), kNoThrow);
    co_return error ? std::optional(error.message()) : std::nullopt;
  }

  asio::awaitable<std::optional<std::string>> close(std::uint16_t code,
                                                    std::string reason) override {
    // The close code takes two of a control frame's 125 payload bytes, which leaves 123 for the
    // reason.
    if (reason.size() > 123) reason.resize(123);
    auto [error] = co_await stream_.async_close(
        ws::close_reason(static_cast<ws::close_code>(code), reason), kNoThrow);
    co_return error ? std::optional(error.message()) : std::nullopt;
  }

  // Closes the socket beneath any TLS layer, so pending operations finish with an error. The error
  // of the close itself does not matter, as the connection is given up anyway.
  void abort() override {
    boost::system::error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

  asio::any_io_executor executor() override { return stream_.get_executor(); }

  // Lets TlsTransport reach the TLS stream, whose handshake must be done before the upgrade.
  NextLayer& next_layer() { return stream_.next_layer(); }

 private:
  ws::stream<NextLayer> stream_;
  // Points to this transport unless report_to() names the one that wraps it; not owned, so the
  // wrapper must live at least as long.
  Transport* owner_ = this;
};

using PlainTransport = StreamTransport<beast::tcp_stream>;

// The TLS context lives as long as the stream that refers to it.
class TlsTransport final : public WebSocket::Transport {
 public:
  // The stream is built from the stored context_, not from the parameter, which has been moved
  // from by then.
  explicit TlsTransport(asio::ssl::context context, beast::tcp_stream tcp)
      : context_(std::move(context)), inner_(std::move(tcp), context_) {
    // on_control() stores the observer in this outer transport; without this call the inner one
    // would consult its own, which stays empty.
    inner_.report_to(*this);
  }

  asio::awaitable<std::optional<ConnectFailure>> handshake(const WebSocketAddress& address,
                                                           const ConnectOptions& options,
                                                           Clock::time_point deadline) override {
    auto& tls = inner_.next_layer();
    boost::system::error_code not_an_address;
    asio::ip::make_address(address.host, not_an_address);
    // SNI names hosts only, never addresses.
    if (not_an_address && !SSL_set_tlsext_host_name(tls.native_handle(), address.host.c_str())) {
      co_return ConnectFailure{ConnectFailure::Stage::kConnect, "failed to set the TLS host name"};
    }
    // Must be set before the handshake, which is when the certificate is checked. The name checked
    // is the server's, even when a proxy was dialled.
    tls.set_verify_mode(asio::ssl::verify_peer);
    tls.set_verify_callback(asio::ssl::host_name_verification(address.host));
    // Replaces the limit set for dialling with what is left of the same deadline.
    beast::get_lowest_layer(tls).expires_after(left_until(deadline));
    auto [error] = co_await tls.async_handshake(asio::ssl::stream_base::client, kNoThrow);
    if (error) {
      co_return ConnectFailure{ConnectFailure::Stage::kConnect,
                               fmt::format("TLS handshake failed: {}", error.message())};
    }
    auto result = co_await inner_.handshake(address, options, deadline);
    // WebSocket::upgrade_headers() reads the outer transport, so the inner one's headers are
    // copied up, after a refusal too.
    upgrade_headers = inner_.upgrade_headers;
    co_return result;
  }
  asio::awaitable<std::expected<Message, StreamEnd>> read() override { return inner_.read(); }
  asio::awaitable<std::optional<std::string>> write(bool text, std::string data) override {
    return inner_.write(text, std::move(data));
  }
  asio::awaitable<std::optional<std::string>> ping(std::string payload) override {
    return inner_.ping(std::move(payload));
  }
  asio::awaitable<std::optional<std::string>> close(std::uint16_t code,
                                                    std::string reason) override {
    return inner_.close(code, std::move(reason));
  }
  void abort() override { inner_.abort(); }
  asio::any_io_executor executor() override { return inner_.executor(); }

 private:
  // Must stay declared before inner_: members are built in this order and destroyed in reverse, so
  // the context exists for the stream's whole life.
  asio::ssl::context context_;
  StreamTransport<beast::ssl_stream<beast::tcp_stream>> inner_;
};

// Starts from the system's certificates and adds the extra ones. An entry that cannot be loaded
// fails the whole connection instead of being skipped.
std::expected<asio::ssl::context, std::string> client_tls_context(const ConnectOptions& options) {
  asio::ssl::context context(asio::ssl::context::tls_client);
  boost::system::error_code error;
  context.set_default_verify_paths(error);
  if (error) return std::unexpected(fmt::format("TLS set-up failed: {}", error.message()));
  for (const auto& pem : options.extra_trusted_pem) {
    context.add_certificate_authority(asio::buffer(pem), error);
    if (error) return std::unexpected(fmt::format("TLS set-up failed: {}", error.message()));
  }
  return context;
}

}  // namespace

WebSocket::WebSocket(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}

WebSocket::~WebSocket() = default;

asio::awaitable<std::expected<std::shared_ptr<WebSocket>, ConnectFailure>> WebSocket::connect(
    ConnectOptions options) {
  using Stage = ConnectFailure::Stage;
  // Fixed once, so the steps share one budget: with 30 s, a lookup that takes 5 s leaves 25 s for
  // the rest.
  const auto deadline = Clock::now() + options.connect_timeout;
  // Mapped before parsing, so the proxy choice, SNI, certificate check and Host header all follow
  // the mapped address.
  const std::string url = options.host_map ? options.host_map->apply(options.url) : options.url;
  auto address = parse_websocket_url(url);
  if (!address) co_return failure(Stage::kConnect, address.error());
  // Two levels: an error means the proxy settings cannot be used, while a value holding no route
  // means a direct connection.
  auto route = proxy_route(options.proxy, address->host);
  if (!route) co_return failure(Stage::kConnect, route.error());
  // Only the lookup and the dialling use the proxy's address; `address` keeps naming the server
  // for the tunnel, TLS and the upgrade.
  const std::string dial_host = *route ? (*route)->host : address->host;
  const std::uint16_t dial_port = *route ? (*route)->port : address->port;

  auto endpoints = co_await resolve(dial_host, dial_port, deadline);
  if (!endpoints) co_return failure(Stage::kConnect, endpoints.error());
  beast::tcp_stream tcp(co_await asio::this_coro::executor);
  // The limit stays on the stream after the connect, so it is still in force when open_tunnel
  // starts.
  tcp.expires_after(left_until(deadline));
  auto [connect_error, endpoint] = co_await tcp.async_connect(*endpoints, kNoThrow);
  if (connect_error) {
    co_return failure(Stage::kConnect, fmt::format("failed to connect to {}:{}: {}", dial_host,
                                                   dial_port, connect_error.message()));
  }
  // Each message goes out as it is written: with Nagle's algorithm the tail of a message (or a
  // small one) waits for the acknowledgement of what went before, up to the peer's delayed ACK.
  boost::system::error_code no_delay_error;
  tcp.socket().set_option(tcp::no_delay(true), no_delay_error);
  if (no_delay_error) {
    co_return failure(Stage::kConnect,
                      fmt::format("failed to set up the connection: {}", no_delay_error.message()));
  }
  // Comes before TLS, which then runs through the tunnel with the server itself rather than with
  // the proxy.
  if (*route) {
    auto tunnel_failed = co_await open_tunnel(tcp, **route, address->host, address->port);
    if (tunnel_failed) co_return failure(Stage::kConnect, *tunnel_failed);
  }
  std::shared_ptr<Transport> transport;
  if (address->secure) {
    auto context = client_tls_context(options);
    if (!context) co_return failure(Stage::kConnect, context.error());
    transport = std::make_shared<TlsTransport>(std::move(*context), std::move(tcp));
  } else {
    transport = std::make_shared<PlainTransport>(std::move(tcp));
  }
  auto refused = co_await transport->handshake(*address, options, deadline);
  if (refused) co_return std::unexpected(std::move(*refused));
  // The constructor is private, which std::make_shared could not call.
  co_return std::shared_ptr<WebSocket>(new WebSocket(std::move(transport)));
}

// The awaitable refers to the transport without owning it, so the WebSocket must be kept alive
// until it completes; the same holds for the sends, ping and close.
asio::awaitable<std::expected<Message, StreamEnd>> WebSocket::read() { return transport_->read(); }

asio::awaitable<std::optional<std::string>> WebSocket::send_text(std::string text) {
  return transport_->write(true, std::move(text));
}

asio::awaitable<std::optional<std::string>> WebSocket::send_binary(std::string bytes) {
  return transport_->write(false, std::move(bytes));
}

asio::awaitable<std::optional<std::string>> WebSocket::ping(std::string payload) {
  return transport_->ping(std::move(payload));
}

asio::awaitable<std::optional<std::string>> WebSocket::close(std::uint16_t code,
                                                             std::string reason) {
  return transport_->close(code, std::move(reason));
}

// Replaces the previous observer. No lock guards it, so call this on the connection's executor,
// where frames are reported.
void WebSocket::on_control(std::function<void(ControlFrame, std::string_view)> observer) {
  transport_->observer = std::move(observer);
}

// Posted so that the socket is closed on its own executor, not on the caller's thread. The weak
// pointer keeps a queued abort from prolonging the transport's life; if it is gone by then,
// nothing happens.
void WebSocket::abort() {
  asio::post(transport_->executor(), [weak = std::weak_ptr<Transport>(transport_)] {
    if (auto transport = weak.lock()) transport->abort();
  });
}

// The reference points into the transport and is valid only while it lives.
const http::HeaderList& WebSocket::upgrade_headers() const { return transport_->upgrade_headers; }

}  // namespace fernwick::net::websocket
