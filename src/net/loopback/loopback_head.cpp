/*
 * Gathers a request head from a socket in chunks of up to 1024 bytes until a blank line shows up,
 * the size limit is reached, the peer goes away or time runs out. The timer is armed once, before
 * the loop, so the deadline covers the whole head and a peer sending one byte at a time gains
 * nothing by it.
 */
#include "net/loopback/loopback_head.h"

#include <array>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "util/text/utf8.h"

namespace fernwick::net::loopback {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

asio::awaitable<std::expected<std::string, HeadError>> read_loopback_head(
    asio::ip::tcp::socket& socket, std::chrono::steady_clock::duration deadline) {
  using Kind = HeadError::Kind;
  std::string received;
  std::array<char, 1024> buffer{};
  asio::steady_timer timer(socket.get_executor(), deadline);
  while (received.find("\r\n\r\n") == std::string::npos) {
    // Tested before each read, not after: with 8191 bytes held, one more read may still bring the
    // total to 9215.
    if (received.size() >= kLoopbackHeadLimit) co_return std::unexpected(HeadError{Kind::TooLong});
    auto outcome = co_await (
        socket.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable)) ||
        timer.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (outcome.index() == 1) co_return std::unexpected(HeadError{Kind::TimedOut});
    const auto [ec, n] = std::get<0>(outcome);
    if (ec == asio::error::eof || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset) {
      co_return std::unexpected(HeadError{Kind::Ended, ec});
    }
    if (ec) co_return std::unexpected(HeadError{Kind::Failed, ec});
    received.append(buffer.data(), n);
  }
  co_return util::text::utf8_lossy(received);
}

}  // namespace fernwick::net::loopback
