/*
 * Gives tunnel tests a loopback TCP peer, a lobby that records calls, and small coroutine helpers.
 * The echo server starts accepting in its constructor and gives each accepted connection its own
 * detached coroutine, so its executor must be running before anything is answered. The lobby
 * guards its records with a mutex, so a test thread can read them while coroutines add more.
 */
#include "tunnel_test_support.h"

#include <array>
#include <exception>

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace fernwick::coop::tunnel {

void PrintTo(const TunnelState& state, std::ostream* out) {
  switch (state.kind) {
    case TunnelState::Kind::kDisconnected: *out << "disconnected"; break;
    case TunnelState::Kind::kConnecting: *out << "connecting"; break;
    case TunnelState::Kind::kConnected: *out << "connected " << state.players; break;
    case TunnelState::Kind::kFailed: *out << "failed " << state.reason; break;
  }
}

}  // namespace fernwick::coop::tunnel

namespace fernwick::coop::tunnel::test {

namespace asio = boost::asio;
using asio::ip::tcp;

asio::awaitable<void> pause(std::chrono::milliseconds how_long) {
  asio::steady_timer timer(co_await asio::this_coro::executor, how_long);
  co_await timer.async_wait(asio::use_awaitable);
}

std::string preamble(std::string_view body) {
  std::string out;
  const auto length = static_cast<std::uint32_t>(body.size());
  // The highest byte goes first, and the cast keeps the low eight bits of each shift. A body of
  // 258 bytes gives 00 00 01 02 before the body.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(length >> shift));
  out.append(body);
  return out;
}

asio::awaitable<std::string> read_all(net::yamux::Stream& stream) {
  std::string out;
  std::array<char, 8192> buffer{};
  for (;;) {
    auto n = co_await stream.read_some(buffer);
    // Bytes read before the error are kept: "ab" and then the error "reset" give "ab<reset>".
    if (!n) co_return out + "<" + n.error() + ">";
    if (*n == 0) co_return out;
    out.append(buffer.data(), *n);
  }
}

namespace {

asio::awaitable<void> echo(tcp::socket socket) {
  std::array<char, 4096> buffer{};
  for (;;) {
    auto [error, n] =
        co_await socket.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    // The end of the peer's data also arrives here as an error code, not an exception, so the loop
    // ends and the shutdown below runs.
    if (error) break;
    auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(buffer.data(), n),
                                                             asio::as_tuple(asio::use_awaitable));
    if (write_error) co_return;
  }
  boost::system::error_code ignored;
  // Closes only the sending side, after all echoed bytes are written, so the peer reads them and
  // then sees the end.
  socket.shutdown(tcp::socket::shutdown_send, ignored);
}

// Shares ownership of the acceptor and the counter, so both outlive the server object while this
// coroutine is suspended. Closing the acceptor fails the pending accept, which ends the loop.
asio::awaitable<void> accept_loop(std::shared_ptr<tcp::acceptor> acceptor,
                                  std::shared_ptr<std::size_t> connections) {
  for (;;) {
    auto [error, socket] = co_await acceptor->async_accept(asio::as_tuple(asio::use_awaitable));
    if (error) co_return;
    ++*connections;
    asio::co_spawn(acceptor->get_executor(), echo(std::move(socket)), asio::detached);
  }
}

}  // namespace

LanEchoServer::LanEchoServer(const asio::any_io_executor& executor)
    : acceptor_(std::make_shared<tcp::acceptor>(
          executor, tcp::endpoint(asio::ip::address_v4::loopback(), 0))) {
  asio::co_spawn(executor, accept_loop(acceptor_, connections_), asio::detached);
}

// Port 0 in the constructor lets the system choose a free port, read back here. Call it before
// stop(), since this throws on a closed acceptor.
std::uint16_t LanEchoServer::port() const { return acceptor_->local_endpoint().port(); }

void LanEchoServer::stop() {
  boost::system::error_code ignored;
  acceptor_->close(ignored);
}

asio::awaitable<void> RecordingLobby::set_tunnel_state(std::string, TunnelState state) {
  if (delay) {
    // The wait comes before the lock, so the mutex is never held across a suspension.
    if (auto wait = delay(state); wait.count() > 0) co_await pause(wait);
  }
  std::lock_guard lock(mutex_);
  states_.push_back(std::move(state));
}

asio::awaitable<bool> RecordingLobby::tunnel_still_wanted(std::string, std::uint16_t) {
  std::lock_guard lock(mutex_);
  ++still_wanted_calls_;
  // The callback runs with the mutex held, so it must not call states() or still_wanted_calls().
  co_return still_wanted();
}

std::vector<TunnelState> RecordingLobby::states() const {
  std::lock_guard lock(mutex_);
  return states_;
}

std::size_t RecordingLobby::still_wanted_calls() const {
  std::lock_guard lock(mutex_);
  return still_wanted_calls_;
}

TunnelState connected(std::uint32_t players) {
  return {TunnelState::Kind::kConnected, players, {}};
}

TunnelState failed(std::string reason) {
  return {TunnelState::Kind::kFailed, 0, std::move(reason)};
}

}  // namespace fernwick::coop::tunnel::test
