#include "accounts/microsoft/callback_listener.h"

#include <boost/beast/core/tcp_stream.hpp>

#include "accounts/log_targets.h"
#include "core/log.h"
#include "net/loopback/loopback_head.h"
#include "net/loopback/loopback_http.h"
#include "net/loopback/loopback_listener.h"

namespace fernwick::accounts::microsoft {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

spdlog::logger& logger() { return log::logger(kMicrosoftSignInLog); }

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
  net::loopback::ConnectionHandler serve_one =
      [handler = std::move(handler)](tcp::socket socket) -> asio::awaitable<void> {
    return serve_connection(std::move(socket), handler);
  };
  co_await net::loopback::accept_connections(
      acceptor_, "OAuth callback server", std::move(serve_one), std::string(kMicrosoftSignInLog));
}

}  // namespace fernwick::accounts::microsoft
