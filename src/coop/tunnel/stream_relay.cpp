#include "coop/tunnel/stream_relay.h"

#include <array>
#include <span>
#include <stdexcept>
#include <variant>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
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

asio::awaitable<void> copy_stream_to_lan(net::yamux::Stream& stream, tcp::socket& lan) {
  std::array<char, kRelayBuffer> buffer{};
  for (;;) {
    auto n = co_await stream.read_some(buffer);
    if (!n) throw RelayFailure(n.error());
    if (*n == 0) {
      boost::system::error_code error;
      lan.shutdown(tcp::socket::shutdown_send, error);
      if (error) throw RelayFailure(error.message());
      co_return;
    }
    auto [error, written] = co_await asio::async_write(lan, asio::buffer(buffer.data(), *n),
                                                       asio::as_tuple(asio::use_awaitable));
    if (error) throw RelayFailure(error.message());
  }
}

asio::awaitable<void> copy_lan_to_stream(tcp::socket& lan, net::yamux::Stream& stream) {
  std::array<char, kRelayBuffer> buffer{};
  for (;;) {
    auto [error, n] =
        co_await lan.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    if (error == asio::error::eof) {
      if (auto failure = stream.close_write()) throw RelayFailure(*failure);
      co_return;
    }
    if (error) throw RelayFailure(error.message());
    if (auto failure = co_await stream.write(std::string_view(buffer.data(), n))) {
      throw RelayFailure(*failure);
    }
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

  try {
    co_await (copy_stream_to_lan(stream, lan) && copy_lan_to_stream(lan, stream));
  } catch (const RelayFailure& failure) {
    co_return fmt::format("relay: {}", failure.what());
  }
  co_return std::nullopt;
}

asio::awaitable<void> forward_tunnel_stream(net::yamux::Stream stream, std::uint16_t lan_port,
                                            std::chrono::milliseconds preamble_timeout) {
  if (auto error = co_await relay_tunnel_stream(stream, lan_port, preamble_timeout)) {
    log::logger("coop::tunnel").warn("coop: player stream ended: {}", *error);
  }
}

}  // namespace fernwick::coop::tunnel
