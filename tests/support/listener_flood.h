#pragma once

// Hostile callers of the launcher's own loopback listeners, and a child process that runs a
// listener under an open-file limit of its own (the usual desktop limit of 1,024, say), so that
// the attackers' handles are not counted against it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/forked_child.h"

namespace fernwick::test {

/// Connections that each send `bytes` (say an unfinished request head) and then nothing, held
/// open while this lives. Connecting stops quietly when this process runs out of handles.
class IdleFlood {
 public:
  IdleFlood(std::uint16_t port, std::size_t count, std::string_view bytes);

  [[nodiscard]] std::size_t size() const { return sockets_.size(); }
  /// Waits until the listener has ended every connection (end of stream or reset); false when
  /// some were still open after `limit`.
  bool wait_until_all_closed(std::chrono::milliseconds limit);

 private:
  boost::asio::io_context io_;
  std::vector<boost::asio::ip::tcp::socket> sockets_;
};

/// Sends `request` on a fresh connection and answers everything that came before the server
/// closed, or nothing when it did not answer and close within `limit`.
std::optional<std::string> exchange_within(std::uint16_t port, std::string_view request,
                                           std::chrono::milliseconds limit);

/// A listener in a child process. The child sets its soft open-file limit to `file_limit`
/// (0: keeps the inherited one), calls `start` (which starts the listener on threads of its own
/// and answers its port) and waits to be killed, which happens when this goes. Fork only from a
/// test that runs no thread yet.
class ListenerChild {
 public:
  ListenerChild(std::uint64_t file_limit, const std::function<std::uint16_t()>& start);

  [[nodiscard]] std::uint16_t port() const { return port_; }
  /// "running", or how the child ended: "killed by signal 11", "exited with 3".
  std::string state() { return child_.state(); }

 private:
  ForkedChild child_;
  std::uint16_t port_ = 0;
};

/// Floods a listener whose head deadline is `deadline` with a thousand unfinished heads
/// (`head`), hanging up around the deadline, 16 times over: the moment sweeps from 40 ms before
/// the deadline to 35 ms after it, so that in some round the end of the streams and the deadline
/// meet on different threads. Stops early when the child dies; answers the child's state.
std::string flood_around_deadline(ListenerChild& child, std::string_view head,
                                  std::chrono::milliseconds deadline);

}  // namespace fernwick::test
