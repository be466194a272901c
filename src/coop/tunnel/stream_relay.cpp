#include "coop/tunnel/stream_relay.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <stdexcept>
#include <variant>

#include <sys/socket.h>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "coop/tunnel/tunnel_messages.h"
#include "core/log.h"

namespace fernwick::coop::tunnel {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

constexpr std::size_t kRelayBuffer = 8192;

/// Ends the copy of both directions at once with its text.
struct RelayFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The text of the direction that failed first. The other direction is then cancelled and ends
/// with an exception of its own, which the pair of them reports in place of this one.
struct FirstFailure {
  std::optional<std::string> text;

  [[noreturn]] void raise(std::string failure) {
    if (!text) text = failure;
    throw RelayFailure(std::move(failure));
  }
};

asio::awaitable<std::optional<std::string>> read_exactly(net::yamux::Stream& stream,
                                                         std::span<char> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    auto n = co_await stream.read_some(into.subspan(got));
    if (!n) co_return n.error();
    if (*n == 0) co_return fmt::format("stream ended after {} of {} bytes", got, into.size());
    got += *n;
  }
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> read_preamble(net::yamux::Stream& stream) {
  std::array<char, 4> length_bytes{};
  if (auto error = co_await read_exactly(stream, length_bytes)) {
    co_return fmt::format("preamble length: {}", *error);
  }
  std::uint32_t length = 0;
  for (char byte : length_bytes) length = (length << 8) | static_cast<unsigned char>(byte);
  if (length > kMaxPreambleLength) co_return fmt::format("preamble too large: {}", length);
  std::string body(length, '\0');
  if (auto error = co_await read_exactly(stream, body)) {
    co_return fmt::format("preamble body: {}", *error);
  }
  auto preamble = deserialize_stream_preamble(body);
  if (!preamble) co_return fmt::format("preamble json: {}", preamble.error());
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> read_preamble_in_time(
    net::yamux::Stream& stream, std::chrono::milliseconds timeout) {
  asio::steady_timer timer(co_await asio::this_coro::executor, timeout);
  auto first = co_await (read_preamble(stream) || timer.async_wait(asio::use_awaitable));
  if (first.index() == 1) {
    co_return fmt::format("preamble not received within {} ms", timeout.count());
  }
  co_return std::get<0>(std::move(first));
}

// The LAN socket is non-blocking and tried at once: a read or write that the socket can take
// now costs one system call and no round through the executor's queue; only a socket that is
// not ready is waited for.

asio::awaitable<std::size_t> read_lan(tcp::socket& lan, std::span<char> into,
                                      boost::system::error_code& error) {
  for (;;) {
    const std::size_t n = lan.read_some(asio::buffer(into.data(), into.size()), error);
    if (error != asio::error::would_block) co_return n;
    auto [wait_error] =
        co_await lan.async_wait(tcp::socket::wait_read, asio::as_tuple(asio::use_awaitable));
    if (wait_error) {
      error = wait_error;
      co_return 0;
    }
  }
}

/// `more`: the stream already holds the bytes that follow. The kernel then adds these to the
/// segment it is filling instead of sending a segment for each piece of the relay's buffer
/// (each costs the game's side as much to take in as ours to send); the last piece of a burst
/// goes without it and sends everything at once.
asio::awaitable<void> write_lan(tcp::socket& lan, std::string_view bytes, bool more,
                                boost::system::error_code& error) {
  while (!bytes.empty()) {
    const std::size_t n =
        lan.send(asio::buffer(bytes.data(), bytes.size()), more ? MSG_MORE : 0, error);
    if (error == asio::error::would_block) {
      auto [wait_error] =
          co_await lan.async_wait(tcp::socket::wait_write, asio::as_tuple(asio::use_awaitable));
      error = wait_error;
    }
    if (error) co_return;
    bytes.remove_prefix(n);
  }
}

/// Lets the other direction of the relay and the rest of the thread run now and then when both
/// sides are always ready.
constexpr int kChunksBeforeYield = 32;

asio::awaitable<void> yield_now() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

asio::awaitable<void> copy_stream_to_lan(net::yamux::Stream& stream, tcp::socket& lan,
                                         FirstFailure& failed) {
  std::array<char, kRelayBuffer> buffer{};
  for (int chunk = 1;; ++chunk) {
    auto n = co_await stream.read_some(buffer);
    if (!n) failed.raise(n.error());
    if (*n == 0) {
      boost::system::error_code error;
      lan.shutdown(tcp::socket::shutdown_send, error);
      if (error) failed.raise(error.message());
      co_return;
    }
    boost::system::error_code error;
    co_await write_lan(lan, std::string_view(buffer.data(), *n), stream.unread() > 0, error);
    if (error) failed.raise(error.message());
    if (chunk % kChunksBeforeYield == 0) co_await yield_now();
  }
}

asio::awaitable<void> copy_lan_to_stream(tcp::socket& lan, net::yamux::Stream& stream,
                                         FirstFailure& failed) {
  std::array<char, kRelayBuffer> buffer{};
  for (int chunk = 1;; ++chunk) {
    boost::system::error_code error;
    const std::size_t n = co_await read_lan(lan, buffer, error);
    if (error == asio::error::eof) {
      if (auto failure = stream.close_write()) failed.raise(*failure);
      co_return;
    }
    if (error) failed.raise(error.message());
    if (auto failure = co_await stream.write(std::string_view(buffer.data(), n))) {
      failed.raise(*failure);
    }
    if (chunk % kChunksBeforeYield == 0) co_await yield_now();
  }
}

}  // namespace

asio::awaitable<std::optional<std::string>> relay_tunnel_stream(
    net::yamux::Stream& stream, std::uint16_t lan_port,
    std::chrono::milliseconds preamble_timeout) {
  if (auto error = co_await read_preamble_in_time(stream, preamble_timeout)) co_return error;

  tcp::socket lan(co_await asio::this_coro::executor);
  const tcp::endpoint world(asio::ip::address_v4::loopback(), lan_port);
  auto [dial_error] = co_await lan.async_connect(world, asio::as_tuple(asio::use_awaitable));
  if (dial_error) co_return fmt::format("dial LAN {}: {}", lan_port, dial_error.message());
  // A player's small messages reach the game at once instead of waiting for the game's
  // acknowledgement of the previous ones.
  boost::system::error_code option_error;
  lan.set_option(tcp::no_delay(true), option_error);
  if (!option_error) lan.non_blocking(true, option_error);
  if (option_error) co_return fmt::format("relay: {}", option_error.message());

  FirstFailure failed;
  try {
    co_await (copy_stream_to_lan(stream, lan, failed) && copy_lan_to_stream(lan, stream, failed));
  } catch (...) {
    // One direction failed and the other was cancelled: both ended with exceptions, and the
    // pair reports the other's.
    if (!failed.text) throw;
  }
  if (failed.text) co_return fmt::format("relay: {}", *failed.text);
  co_return std::nullopt;
}

asio::awaitable<void> forward_tunnel_stream(net::yamux::Stream stream, std::uint16_t lan_port,
                                            std::chrono::milliseconds preamble_timeout) {
  if (auto error = co_await relay_tunnel_stream(stream, lan_port, preamble_timeout)) {
    log::logger("coop::tunnel").warn("coop: player stream ended: {}", *error);
  }
}

}  // namespace fernwick::coop::tunnel
