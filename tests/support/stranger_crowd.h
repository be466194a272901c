#pragma once

// A crowd of strangers that keep their connections to a loopback listener for as long as the
// crowd lives, each opening a new one whenever the listener ends its last: what another local
// user can send against the launcher's bridge. The strangers run on threads of their own in the
// test's process, outside the listener's.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

namespace fernwick::test {

/// How one kind of stranger uses each of its connections.
enum class StrangerManner {
  kHold,   ///< sends its bytes at once, then nothing, until the listener ends the connection
  kDrip,   ///< sends its bytes one at a time, one every `drip_every`, over and over
  kChurn,  ///< sends its bytes, resets the connection at once and opens the next
  /// with a receive buffer of a few KiB, sends its bytes (a request head) again and again and
  /// never reads, until a write fails
  kPipeline,
};

/// `count` strangers of one kind.
struct Strangers {
  std::size_t count = 0;
  StrangerManner manner = StrangerManner::kHold;
  std::string bytes;  ///< what each connection sends (may be empty)
  std::chrono::milliseconds drip_every{100};
};

class StrangerCrowd {
 public:
  /// Starts every stranger of `kinds` against 127.0.0.1:`port`, spread over `threads` threads.
  /// A connection that cannot be made (this process out of handles, say) is tried again a little
  /// later.
  StrangerCrowd(std::uint16_t port, const std::vector<Strangers>& kinds, std::size_t threads = 4);
  /// Stops every stranger and closes its connection.
  ~StrangerCrowd();
  StrangerCrowd(const StrangerCrowd&) = delete;
  StrangerCrowd& operator=(const StrangerCrowd&) = delete;

  /// Connections made so far, each reopening counted.
  [[nodiscard]] std::size_t connections() const { return connections_.load(); }
  /// Waits until every stranger has connected at least once and `more` further connections have
  /// been made; false when that took longer than `limit`.
  bool wait_until_connected(std::size_t more, std::chrono::milliseconds limit) const;

 private:
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> connections_{0};
  std::atomic<std::size_t> connected_once_{0};
  std::size_t strangers_ = 0;
};

}  // namespace fernwick::test
