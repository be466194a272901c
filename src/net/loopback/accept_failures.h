#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include <boost/system/error_code.hpp>

namespace fernwick::net::loopback {

/// What an accept loop does after an accept failed: how long to wait before the next accept,
/// and whether to log it now. A lack of file handles (the process or system limit, no buffer
/// memory) fails again at once, so the loop waits, longer each time in a row (up to 640 ms),
/// instead of spinning at full CPU; the log gets one line per interval, with the number of failures
/// left unlogged.
class AcceptFailures {
 public:
  using Clock = std::chrono::steady_clock;

  struct Decision {
    std::chrono::milliseconds wait{0};
    /// When set, log now; the value is how many failures since the last line went unlogged.
    std::optional<std::size_t> log_with_suppressed;
  };

  explicit AcceptFailures(std::chrono::milliseconds log_interval = std::chrono::seconds(10))
      : log_interval_(log_interval) {}

  Decision on_failure(const boost::system::error_code& error, Clock::time_point now = Clock::now());
  /// A successful accept ends a run of failures.
  void on_success() { consecutive_ = 0; }

  /// Whether the error means the process or system is out of file handles or buffer memory.
  static bool is_exhaustion(const boost::system::error_code& error);

 private:
  std::chrono::milliseconds log_interval_;
  std::optional<Clock::time_point> last_log_;
  std::size_t suppressed_ = 0;
  unsigned consecutive_ = 0;
};

}  // namespace fernwick::net::loopback
