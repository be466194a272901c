#include "accounts/microsoft/callback_listener.h"

#include <boost/asio/strand.hpp>

#include "core/log.h"
#include "net/loopback/loopback_connection.h"
#include "net/loopback/loopback_listener.h"

namespace fernwick::accounts::microsoft {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

auto logger() { return log::logger("accounts::microsoft::callback"); }

asio::awaitable<void> answer_callback(net::loopback::LoopbackConnection& connection,
                                      const CallbackListener::Handler& handler,
                                      std::chrono::steady_clock::duration head_deadline) {
  const auto request = co_await connection.read_head(head_deadline);
  if (!request) co_return;
  const CallbackAnswer answer = co_await handler(*request);
  co_await connection.write_response(answer.status, answer.content_type, answer.body);
}

}  // namespace

std::optional<CallbackListener> CallbackListener::bind(asio::any_io_executor executor,
                                                       unsigned short first) {
  logger().info("Looking for a free port for the sign-in callback from {}", first);
  // The listener's connections share one strand: the caps and evictions they share, and each
  // connection's deadline, never run at the same time as another of its operations.
  const asio::any_io_executor strand = asio::make_strand(executor);
  for (unsigned port = first; port <= kLastCallbackPort; ++port) {
    auto acceptor = std::make_shared<tcp::acceptor>(strand);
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

asio::awaitable<void> CallbackListener::serve(Handler handler,
                                              std::chrono::steady_clock::duration head_deadline) {
  net::loopback::ConnectionHandler serve_one =
      [handler = std::move(handler),
       head_deadline](net::loopback::LoopbackConnection& connection) -> asio::awaitable<void> {
    return answer_callback(connection, handler, head_deadline);
  };
  co_await net::loopback::accept_connections(acceptor_, "OAuth callback server",
                                             std::move(serve_one));
}

}  // namespace fernwick::accounts::microsoft
