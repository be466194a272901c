/*
 * Answers sign-in callbacks on a loopback listener by joining the generic accept loop to a
 * caller-supplied handler. For each connection the request head is read, passed to the handler,
 * and the answer it returns is written back.
 */
#include "accounts/callback/callback_server.h"

#include "accounts/callback/result_page.h"
#include "net/loopback/loopback_connection.h"
#include "net/loopback/loopback_listener.h"

namespace fernwick::accounts::callback {
namespace {

namespace asio = boost::asio;

// The connection and handler are held by reference across suspensions, so both must outlive this
// coroutine.
asio::awaitable<void> answer_callback(net::loopback::LoopbackConnection& connection,
                                      const CallbackHandler& handler,
                                      std::chrono::steady_clock::duration head_deadline) {
  const auto request = co_await connection.read_head(head_deadline);
  // No complete head arrived, so the handler is not called and nothing is written.
  if (!request) co_return;
  const CallbackAnswer answer = co_await handler(*request);
  co_await connection.write_response(answer.status, answer.content_type, answer.body);
}

}  // namespace

// Copies the texts into owned strings, so the answer does not depend on the caller's views.
CallbackAnswer result_page_answer(std::string_view status, std::string_view message) {
  return {std::string(status), std::string(kHtmlUtf8), sign_in_result_page(message)};
}

asio::awaitable<void> serve_callbacks(std::shared_ptr<asio::ip::tcp::acceptor> acceptor,
                                      std::string name, CallbackHandler handler,
                                      std::string log_target,
                                      std::chrono::steady_clock::duration head_deadline) {
  // The closure owns the handler that answer_callback refers to, so it has to stay alive while
  // connections are being answered. It is not a coroutine itself; it just returns the awaitable.
  net::loopback::ConnectionHandler serve_one =
      [handler = std::move(handler),
       head_deadline](net::loopback::LoopbackConnection& connection) -> asio::awaitable<void> {
    return answer_callback(connection, handler, head_deadline);
  };
  co_await net::loopback::accept_connections(std::move(acceptor), std::move(name),
                                             std::move(serve_one), std::move(log_target));
}

}  // namespace fernwick::accounts::callback
