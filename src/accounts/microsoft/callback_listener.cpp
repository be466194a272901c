#include "accounts/microsoft/callback_listener.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "net/loopback/loopback_head.h"
#include "net/loopback/loopback_http.h"

namespace fernwick::accounts::microsoft {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

auto logger() { return log::logger("accounts::microsoft::callback"); }

asio::awaitable<void> serve_connection(tcp::socket socket, CallbackListener::Handler handler) {
  boost::beast::tcp_stream stream(std::move(socket));
  const auto request = co_await net::loopback::read_loopback_head(stream, kCallbackHeadDeadline);
  if (!request) co_return;
  const CallbackAnswer answer = co_await handler(*request);
  co_await net::loopback::write_loopback_response(stream.socket(), answer.status,
                                                  answer.content_type, answer.body);
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

}  // namespace

std::optional<CallbackListener> CallbackListener::bind(asio::any_io_executor executor,
                                                       unsigned short first) {
  logger().info("Looking for a free port for the sign-in callback from {}", first);
  for (unsigned port = first; port <= kLastCallbackPort; ++port) {
    auto acceptor = std::make_shared<tcp::acceptor>(executor);
    boost::system::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                 static_cast<unsigned short>(port));
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) continue;
    logger().info("Sign-in callback listening on 127.0.0.1:{}", port);
    return CallbackListener(std::move(acceptor), static_cast<unsigned short>(port));
  }
  logger().error("Failed to prepare OAuth callback listener: no free port from {} to {}", first,
                 kLastCallbackPort);
  return std::nullopt;
}

asio::awaitable<void> CallbackListener::serve(Handler handler) {
  const auto acceptor = acceptor_;
  while (acceptor->is_open()) {
    auto [ec, socket] = co_await acceptor->async_accept(asio::as_tuple(asio::use_awaitable));
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      logger().error("OAuth callback server error: {}", ec.message());
      continue;
    }
    spawn_logged(acceptor->get_executor(), "OAuth callback",
                 serve_connection(std::move(socket), handler));
  }
}

}  // namespace fernwick::accounts::microsoft
