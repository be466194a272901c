#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace fernwick::accounts::callback {

/// One answer of a sign-in callback listener.
struct CallbackAnswer {
  std::string status;
  std::string content_type;
  std::string body;
};

/// The answer of one request head read by a callback listener. Connections are answered
/// concurrently, so a handler that waits (a code exchange) holds up no other connection.
using CallbackHandler = std::function<boost::asio::awaitable<CallbackAnswer>(std::string request)>;

/// How long a connection may take to deliver its request head.
inline constexpr std::chrono::seconds kCallbackHeadDeadline{10};

/// The result page of `message` with that status, as every sign-in answers the browser.
CallbackAnswer result_page_answer(std::string_view status, std::string_view message);

/// The accept loop of a sign-in callback listener bound on `acceptor` (on a strand of its own),
/// until the acceptor is closed. Each connection is its own task: its request head is read whole
/// within `head_deadline` and the head size limit (otherwise it is closed unanswered), handed to
/// `handler`, answered once and closed. Strangers' connections are capped as on every loopback
/// listener, so neither a silent one nor an endless head keeps the browser's request waiting.
boost::asio::awaitable<void> serve_callbacks(
    std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, std::string name,
    CallbackHandler handler, std::string log_target,
    std::chrono::steady_clock::duration head_deadline = kCallbackHeadDeadline);

}  // namespace fernwick::accounts::callback
