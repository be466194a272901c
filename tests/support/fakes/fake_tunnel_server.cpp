/*
 * Runs a websocket server on a loopback port, with an accept loop and one script coroutine per
 * connection all driven by a single io_context on a single thread. Each connection is both the
 * peer its script talks to and the transport under the Yamux session, so scripted messages, pings
 * and session frames share one socket and take turns to write. Teardown is posted to that same
 * thread, which is why the list of connections needs no lock, while the counters read from outside
 * are atomic.
 */
#include "support/fakes/fake_tunnel_server.h"

#include <atomic>
#include <thread>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include "net/yamux/wake_signal.h"
#include "support/no_throw.h"

namespace fernwick::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

// Has to be owned by a shared_ptr, because yamux() hands shared_from_this() to the session.
class Connection final : public TunnelPeer,
                         public net::yamux::Transport,
                         public std::enable_shared_from_this<Connection> {
 public:
  explicit Connection(tcp::socket socket)
      : socket_(std::move(socket)), writer_(socket_.get_executor()) {
    socket_.binary(true);
    socket_.auto_fragment(false);
    // 64u << 20 is 67,108,864 bytes; a longer message makes the read fail, which the readers treat
    // as the end of the connection.
    socket_.read_message_max(64u << 20);
  }

  asio::awaitable<bool> accept() {
    auto [error] = co_await socket_.async_accept(kNoThrow);
    co_return !error;
  }

  asio::awaitable<std::optional<std::string>> read_text() override {
    for (;;) {
      // A fresh buffer each time round, otherwise the bytes of a skipped binary message would
      // stand in front of the next text.
      beast::flat_buffer buffer;
      auto [error, size] = co_await socket_.async_read(buffer, kNoThrow);
      if (error) co_return std::nullopt;
      if (socket_.got_text()) co_return beast::buffers_to_string(buffer.data());
    }
  }

  // Built on the transport's read(), so text and empty messages are skipped and both kinds of end
  // become none.
  asio::awaitable<std::optional<std::string>> read_binary() override {
    auto message = co_await read();
    if (!message) co_return std::nullopt;
    co_return std::move(*message);
  }

  asio::awaitable<void> send_text(std::string text) override {
    co_await send(true, std::move(text));
  }
  asio::awaitable<void> send_binary(std::string bytes) override {
    co_await send(false, std::move(bytes));
  }

  asio::awaitable<void> ping() override {
    const ws::ping_data empty;
    co_await writer_.take();
    co_await socket_.async_ping(empty, kNoThrow);
    writer_.give();
  }

  asio::awaitable<void> close(std::uint16_t code) override {
    co_await writer_.take();
    // async_close also waits for the peer's close frame, so the turn stays taken until the closing
    // handshake completes or fails.
    co_await socket_.async_close(ws::close_reason(code), kNoThrow);
    writer_.give();
  }

  // Ends the connection without a close frame; a shutdown error is ignored because the socket may
  // already be gone.
  void drop() override {
    boost::system::error_code ignored;
    beast::get_lowest_layer(socket_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(socket_).close();
  }

  // The returned reference is valid until end() destroys the session.
  net::yamux::Session& yamux() override {
    if (!session_) {
      net::yamux::SessionConfig config;
      config.role = net::yamux::Role::kServer;
      config.max_streams = 4096;
      session_.emplace(socket_.get_executor(), shared_from_this(), config);
    }
    return *session_;
  }

  // The Yamux transport: binary messages.
  asio::awaitable<std::expected<std::string, net::yamux::TransportEnd>> read() override {
    for (;;) {
      beast::flat_buffer buffer;
      auto [error, size] = co_await socket_.async_read(buffer, kNoThrow);
      // A proper websocket close is reported with false, every other read failure with true and
      // its message.
      if (error == ws::error::closed) {
        co_return std::unexpected(net::yamux::TransportEnd{false, "closed"});
      }
      if (error) co_return std::unexpected(net::yamux::TransportEnd{true, error.message()});
      if (socket_.got_text() || size == 0) continue;
      co_return beast::buffers_to_string(buffer.data());
    }
  }
  // Takes `bytes` by value so that the buffer lives in the coroutine frame until the write
  // completes.
  asio::awaitable<std::optional<std::string>> write(std::string bytes) override {
    co_await writer_.take();
    // The text flag belongs to the stream, not to one message, so it is set only once the turn is
    // held.
    socket_.text(false);
    auto [error, size] = co_await socket_.async_write(asio::buffer(bytes), kNoThrow);
    writer_.give();
    co_return error ? std::optional(error.message()) : std::nullopt;
  }
  void close() override { drop(); }

  // Destroys the session first, so a reference it holds to this connection can't keep the
  // connection alive through its own member.
  void end() {
    session_.reset();
    drop();
  }

 private:
  asio::awaitable<void> send(bool text, std::string data) {
    co_await writer_.take();
    socket_.text(text);
    co_await socket_.async_write(asio::buffer(data), kNoThrow);
    writer_.give();
  }

  ws::stream<beast::tcp_stream> socket_;
  // The websocket takes one write at a time: Yamux frames, text and pings.
  net::yamux::TakeTurns writer_;
  std::optional<net::yamux::Session> session_;
};

}  // namespace

struct FakeTunnelServer::Impl {
  explicit Impl(Script s) : script(std::move(s)), acceptor(io) {}

  Script script;
  asio::io_context io;
  tcp::acceptor acceptor;
  std::thread thread;
  std::atomic<std::size_t> connections{0};
  std::atomic<std::size_t> finished{0};
  std::vector<std::weak_ptr<Connection>> open;

  // The shared_ptr parameter keeps the connection alive while its script runs. A failed handshake
  // is not counted, and a script that throws a std::exception counts as finished like one that
  // returns.
  asio::awaitable<void> serve(std::shared_ptr<Connection> connection) {
    if (!co_await connection->accept()) co_return;
    ++connections;
    try {
      co_await script(*connection);
    } catch (const std::exception&) {
    }
    ++finished;
    connection->end();
  }

  asio::awaitable<void> listen() {
    for (;;) {
      auto [error, socket] = co_await acceptor.async_accept(kNoThrow);
      if (error) co_return;
      auto connection = std::make_shared<Connection>(std::move(socket));
      // Only a weak reference, so a finished connection can be freed before the server is.
      open.push_back(connection);
      asio::co_spawn(io, serve(connection), asio::detached);
    }
  }
};

FakeTunnelServer::FakeTunnelServer(Script script)
    : impl_(std::make_shared<Impl>(std::move(script))) {
  // Port 0 lets the system pick a free one. Binding and listening happen before the thread starts,
  // so port() and url() work as soon as the constructor returns.
  tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  asio::co_spawn(impl_->io, impl_->listen(), asio::detached);
  impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

FakeTunnelServer::~FakeTunnelServer() {
  asio::post(impl_->io, [impl = impl_] {
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
    // Ending a connection makes its pending reads fail, which lets a script waiting on one return.
    for (auto& weak : impl->open) {
      if (auto connection = weak.lock()) connection->end();
    }
  });
  // Scripts may wait on timers; give them a moment, then stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  impl_->io.stop();
  impl_->thread.join();
}

std::string FakeTunnelServer::url(std::string_view path) const {
  return fmt::format("ws://127.0.0.1:{}{}", port(), path);
}

std::uint16_t FakeTunnelServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::size_t FakeTunnelServer::connections() const { return impl_->connections; }

std::size_t FakeTunnelServer::finished() const { return impl_->finished; }

}  // namespace fernwick::test
