/*
 * Keeps a crowd of client connections pressing on a loopback port until the crowd is destroyed.
 * The constructor deals one coroutine per stranger out in turn over several single-threaded
 * contexts, and only then starts the threads. Each coroutine loops: connect, count the connection,
 * use it in its kind's manner until that ends, reset it and connect again. The waiting test polls
 * the counters from its own thread, which is why they are atomic.
 */
#include "support/stranger_crowd.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "support/wait_until.h"

namespace fernwick::test {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

struct Stranger {
  tcp::endpoint listener;
  // Held by value, so the caller's vector may go once the constructor has returned.
  Strangers kind;
  // Both counters belong to the crowd, whose destructor joins the threads before they go.
  std::atomic<std::size_t>& connections;
  std::atomic<std::size_t>& connected_once;
};

constexpr int kSmallReceiveBuffer = 2048;
constexpr auto kRetryPause = std::chrono::milliseconds(5);

asio::awaitable<void> pause_for(std::chrono::milliseconds length) {
  asio::steady_timer timer(co_await asio::this_coro::executor, length);
  co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

// Until the listener ends the connection: end of stream, a reset, anything but bytes.
asio::awaitable<void> read_until_ended(tcp::socket& socket) {
  char sink[512];
  for (;;) {
    auto [error, read] =
        co_await socket.async_read_some(asio::buffer(sink), asio::as_tuple(asio::use_awaitable));
    if (error) co_return;
  }
}

// One byte at a time, over and over, until a write fails (the listener ended the connection).
asio::awaitable<void> drip_bytes(tcp::socket& socket, const std::string& bytes,
                                 std::chrono::milliseconds every) {
  // The index below wraps by the size (0, 1, 2, 0 for three bytes), so an empty string must not
  // reach the loop.
  if (bytes.empty()) {
    co_await read_until_ended(socket);
    co_return;
  }
  for (std::size_t at = 0;; at = (at + 1) % bytes.size()) {
    auto [error, written] = co_await asio::async_write(socket, asio::buffer(&bytes[at], 1),
                                                       asio::as_tuple(asio::use_awaitable));
    if (error) co_return;
    co_await pause_for(every);
  }
}

// Ends the connection with a reset, so that churning leaves no port of this side waiting.
void reset_connection(tcp::socket& socket) {
  boost::system::error_code ignored;
  // With a zero linger time, close drops unsent bytes and sends a reset instead of the normal
  // ending.
  socket.set_option(asio::socket_base::linger(true, 0), ignored);
  socket.close(ignored);
}

asio::awaitable<void> use_connection(Stranger& stranger, tcp::socket& socket) {
  const std::string& bytes = stranger.kind.bytes;
  switch (stranger.kind.manner) {
    case StrangerManner::kHold: {
      auto [error, written] = co_await asio::async_write(socket, asio::buffer(bytes),
                                                         asio::as_tuple(asio::use_awaitable));
      if (!error) co_await read_until_ended(socket);
      break;
    }
    case StrangerManner::kDrip: co_await drip_bytes(socket, bytes, stranger.kind.drip_every); break;
    case StrangerManner::kPipeline:
      // The answers are never read, so once they fill the small receive buffer the listener's
      // sends can stall while requests still arrive.
      for (;;) {
        auto [error, written] = co_await asio::async_write(socket, asio::buffer(bytes),
                                                           asio::as_tuple(asio::use_awaitable));
        if (error) break;
      }
      break;
    case StrangerManner::kChurn: {
      boost::system::error_code ignored;
      // A blocking write: the other strangers on this thread wait until it returns.
      asio::write(socket, asio::buffer(bytes), ignored);
      break;
    }
  }
  reset_connection(socket);
}

asio::awaitable<void> live_as_stranger(std::shared_ptr<Stranger> stranger) {
  bool first = true;
  for (;;) {
    tcp::socket socket(co_await asio::this_coro::executor);
    if (stranger->kind.manner == StrangerManner::kPipeline) {
      // Before connecting, so that the window it offers is small from the start.
      boost::system::error_code ignored;
      // The option needs an open socket, and async_connect then uses the one already open.
      socket.open(tcp::v4(), ignored);
      socket.set_option(asio::socket_base::receive_buffer_size(kSmallReceiveBuffer), ignored);
    }
    auto [error] =
        co_await socket.async_connect(stranger->listener, asio::as_tuple(asio::use_awaitable));
    if (error) {
      // Without the pause, a refused connection would be retried in a tight loop.
      co_await pause_for(kRetryPause);
      continue;
    }
    ++stranger->connections;
    if (first) ++stranger->connected_once;
    first = false;
    co_await use_connection(*stranger, socket);
  }
}

}  // namespace

StrangerCrowd::StrangerCrowd(std::uint16_t port, const std::vector<Strangers>& kinds,
                             std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i)
    contexts_.push_back(std::make_unique<asio::io_context>(1));
  const tcp::endpoint listener(asio::ip::make_address_v4("127.0.0.1"), port);
  std::size_t next = 0;
  for (const Strangers& kind : kinds) {
    for (std::size_t i = 0; i < kind.count; ++i) {
      auto stranger =
          std::make_shared<Stranger>(Stranger{listener, kind, connections_, connected_once_});
      asio::co_spawn(*contexts_[next++ % threads], live_as_stranger(std::move(stranger)),
                     [](std::exception_ptr) {});
      ++strangers_;
    }
  }
  // Started after the spawning, since run() returns at once on a context without work.
  for (auto& context : contexts_) threads_.emplace_back([&context] { context->run(); });
}

StrangerCrowd::~StrangerCrowd() {
  for (auto& context : contexts_) context->stop();
  for (auto& thread : threads_) thread.join();
  // Destroying a context destroys the strangers' frames, and with them their connections.
  contexts_.clear();
}

bool StrangerCrowd::wait_until_connected(std::size_t more, std::chrono::milliseconds limit) const {
  return wait_until(
      [&] {
        // First connections count in both totals: with 10 strangers and `more` at 5, connections_
        // must reach 15. The first check is still needed, as a few churning strangers could reach
        // 15 by themselves.
        return connected_once_.load() == strangers_ && connections_.load() >= strangers_ + more;
      },
      limit);
}

}  // namespace fernwick::test
