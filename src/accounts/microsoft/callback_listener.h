#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "accounts/callback/callback_server.h"
#include "accounts/microsoft/sign_in.h"

namespace fernwick::accounts::microsoft {

/// First port tried for the sign-in callback; the search goes up to kLastCallbackPort.
inline constexpr unsigned short kFirstCallbackPort = 25000;
inline constexpr unsigned short kLastCallbackPort = 65000;
/// The loopback listener of the Microsoft sign-in callback on 127.0.0.1, bound once at start-up
/// on the first free port of its range and served by callback::serve_callbacks.
class CallbackListener {
 public:
  using Handler = callback::CallbackHandler;

  /// Binds the first free port from `first` to kLastCallbackPort; none when every bind failed.
  static std::optional<CallbackListener> bind(boost::asio::any_io_executor executor,
                                              unsigned short first = kFirstCallbackPort);

  [[nodiscard]] unsigned short port() const { return port_; }

  /// The accept loop; runs until the listener is closed or the runtime stops.
  boost::asio::awaitable<void> serve(
      Handler handler,
      std::chrono::steady_clock::duration head_deadline = callback::kCallbackHeadDeadline);

 private:
  CallbackListener(std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, unsigned short port)
      : acceptor_(std::move(acceptor)), port_(port) {}

  std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
  unsigned short port_;
};

}  // namespace fernwick::accounts::microsoft
