/*
 * Opens the local port on which the browser delivers the result of a Microsoft sign-in, and serves
 * it. bind comes first and yields the listener; port() then tells which port was found, and serve
 * runs the accept loop on the acceptor that bind opened.
 */
#include "accounts/microsoft/callback_listener.h"

#include <boost/asio/strand.hpp>

#include "accounts/callback/callback_server.h"
#include "accounts/log_targets.h"
#include "accounts/microsoft/sign_in_log.h"
#include "core/log.h"

namespace fernwick::accounts::microsoft {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

}  // namespace

std::optional<CallbackListener> CallbackListener::bind(asio::any_io_executor executor,
                                                       unsigned short first) {
  sign_in_log().info("Looking for a free port for the sign-in callback from {}", first);
  // The listener's connections share one strand: the caps and evictions they share, and each
  // connection's deadline, never run at the same time as another of its operations.
  const asio::any_io_executor strand = asio::make_strand(executor);
  // Both ends are tried, so the default range holds 65000 - 25000 + 1 = 40001 ports. A first port
  // above the last skips the loop and yields none.
  for (unsigned port = first; port <= kLastCallbackPort; ++port) {
    // Each port gets a fresh acceptor; one that failed is dropped with its socket when the loop
    // moves on.
    auto acceptor = std::make_shared<tcp::acceptor>(strand);
    boost::system::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                 static_cast<unsigned short>(port));
    acceptor->open(endpoint.protocol(), ec);
    // Each step runs only if the one before it succeeded, so ec keeps the first failure.
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) continue;
    sign_in_log().info("Sign-in callback listening on 127.0.0.1:{}", port);
    return CallbackListener(std::move(acceptor), static_cast<unsigned short>(port));
  }
  sign_in_log().error("Failed to prepare OAuth callback listener: no free port from {} to {}",
                      first, kLastCallbackPort);
  return std::nullopt;
}

// acceptor_ is read when the coroutine starts to run, not when serve is called, so the listener
// must still exist then.
asio::awaitable<void> CallbackListener::serve(Handler handler,
                                              std::chrono::steady_clock::duration head_deadline) {
  co_await callback::serve_callbacks(acceptor_, "OAuth callback server", std::move(handler),
                                     std::string(kMicrosoftSignInLog), head_deadline);
}

}  // namespace fernwick::accounts::microsoft
