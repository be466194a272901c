#pragma once

#include <chrono>
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace fernwick::net::loopback {

/// A deadline for what a keep-alive connection awaits that costs no timer operation per
/// request: setting it only notes the time. One timer per connection wakes at the latest every
/// `check_every` (and at the deadline itself), and cuts the connection short (cut_short) once the
/// deadline has passed. A timer set and cancelled around every read instead posts its cancelled
/// wait to the executor, which on a pool of threads wakes another thread each time.
///
/// Made, used and destroyed on the socket's executor (the connection's strand or lane); the
/// socket must outlive it.
class ConnectionDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  ConnectionDeadline(boost::asio::ip::tcp::socket& socket, Clock::duration check_every);
  ~ConnectionDeadline();
  ConnectionDeadline(const ConnectionDeadline&) = delete;
  ConnectionDeadline& operator=(const ConnectionDeadline&) = delete;

  void expires_after(Clock::duration limit);
  void expires_never();

 private:
  struct Watch;
  static boost::asio::awaitable<void> watch(std::shared_ptr<Watch> watch);
  std::shared_ptr<Watch> watch_;
};

}  // namespace fernwick::net::loopback
