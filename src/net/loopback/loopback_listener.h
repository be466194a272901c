#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace fernwick::net::loopback {

/// Serves one accepted connection; runs as its own task, spawned with a logging handler.
using ConnectionHandler = std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)>;

/// Where a hand-written listener listens and what its log texts call it.
struct ListenerOptions {
  /// Lower case, as it reads inside a sentence: "video server", "sign-in callback".
  std::string name;
  /// The module path its failures are logged under; empty for the bare "Fernwick".
  std::string_view log_target;
  /// The loopback address with a port chosen by the system; tests may pick another address.
  boost::asio::ip::tcp::endpoint bind_to{boost::asio::ip::make_address_v4("127.0.0.1"), 0};
};

/// A running listener: its port, and a way to stop accepting (connections already accepted
/// run to their end).
class LoopbackListener {
 public:
  LoopbackListener(std::uint16_t port, std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor);

  std::uint16_t port() const { return port_; }
  /// Stops the accept loop; safe from any thread, more than once.
  void close() const;

 private:
  std::uint16_t port_;
  std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
};

/// Binds and listens on `options.bind_to`, then accepts on `executor` until closed, handing
/// each connection to `handler` as a task of its own. Nothing, after logging why, when the
/// listener could not be prepared ("Failed to bind {name} to {address}:{port}: {why}",
/// "Failed to prepare {name} listener: {why}", "Failed to read {name} local address: {why}");
/// a failed accept is logged ("{Name} error: {why}") and the loop goes on.
/// The accept loop of a listener bound elsewhere (a port search, say): accepts on `acceptor`
/// until it is closed, handing each connection to `handler` as a task of its own. A failed
/// accept is logged ("{Name} error: {why}") at most once per interval, with a pause before the
/// next try, so running out of file handles neither spins nor floods the log (under the module
/// path `log_target`).
boost::asio::awaitable<void> accept_connections(
    std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor, std::string name,
    ConnectionHandler handler, std::string log_target = {});

std::optional<LoopbackListener> start_loopback_listener(
    const boost::asio::any_io_executor& executor, const ListenerOptions& options,
    ConnectionHandler handler);

}  // namespace fernwick::net::loopback
