#include "net/loopback/loopback_head.h"

#include <array>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "util/text/utf8.h"

namespace fernwick::net::loopback {

boost::asio::awaitable<std::optional<std::string>> read_loopback_head(
    boost::beast::tcp_stream& stream, std::chrono::steady_clock::duration deadline) {
  namespace asio = boost::asio;
  std::string received;
  std::array<char, 1024> buffer{};
  stream.expires_after(deadline);
  while (received.find("\r\n\r\n") == std::string::npos) {
    if (received.size() >= kLoopbackHeadLimit) co_return std::nullopt;
    auto [ec, n] =
        co_await stream.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    if (ec) co_return std::nullopt;
    received.append(buffer.data(), n);
  }
  stream.expires_never();
  co_return util::text::utf8_lossy(received);
}

}  // namespace fernwick::net::loopback
