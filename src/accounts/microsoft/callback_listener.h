#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "accounts/microsoft/sign_in.h"

namespace fernwick::accounts::microsoft {

/// First port tried for the sign-in callback; the search goes up to kLastCallbackPort.
inline constexpr unsigned short kFirstCallbackPort = 25000;
inline constexpr unsigned short kLastCallbackPort = 65000;
/// How long a connection may take to deliver its request head.
inline constexpr std::chrono::seconds kCallbackHeadDeadline{10};

/// The loopback listener of the Microsoft sign-in callback on 127.0.0.1. Each connection gets
/// its own task on the listener's strand: its request head is read whole (within the head
/// deadline and the head size limit; otherwise it is closed unanswered), answered once and
/// closed. Strangers' connections are capped as on every loopback listener (ConnectionLimits).
class CallbackListener {
 public:
  using Handler = std::function<boost::asio::awaitable<CallbackAnswer>(std::string request)>;

  /// Binds the first free port from `first` to kLastCallbackPort; none when every bind failed.
  static std::optional<CallbackListener> bind(boost::asio::any_io_executor executor,
                                              unsigned short first = kFirstCallbackPort);

  [[nodiscard]] unsigned short port() const { return port_; }

  /// The accept loop; runs until the listener is closed or the runtime stops.
  boost::asio::awaitable<void> serve(
      Handler handler, std::chrono::steady_clock::duration head_deadline = kCallbackHeadDeadline);

 private:
  CallbackListener(std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, unsigned short port)
      : acceptor_(std::move(acceptor)), port_(port) {}

  std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  unsigned short port_;
};

}  // namespace fernwick::accounts::microsoft
