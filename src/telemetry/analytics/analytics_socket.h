#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "net/websocket/websocket.h"
#include "telemetry/analytics/analytics_wiring.h"

namespace fernwick::telemetry::analytics {

/// The back-off delay after a connection that lived `lived`: back to `first` after a
/// long-lived one (more than `long_lived`), otherwise twice the previous, at most `largest`.
std::chrono::milliseconds next_delay(std::chrono::milliseconds previous,
                                     std::chrono::nanoseconds lived, const AnalyticsWiring& wiring);

/// The analytics websocket: connects with the device id, sends nothing, reconnects with a
/// growing delay, and ends for good when telemetry is found off or is turned off.
class AnalyticsSocket : public std::enable_shared_from_this<AnalyticsSocket> {
 public:
  AnalyticsSocket(boost::asio::any_io_executor executor, AnalyticsWiring wiring);

  /// The task's body; ends only when telemetry is off.
  boost::asio::awaitable<void> run();

  /// Telemetry turned off: the connection closes at once and no other follows. Any thread.
  void stop();

  [[nodiscard]] boost::asio::strand<boost::asio::any_io_executor> executor() const {
    return strand_;
  }

 private:
  /// One connection: its end as the text to log, or none when the server closed it.
  boost::asio::awaitable<std::optional<std::string>> connect_once();

  boost::asio::strand<boost::asio::any_io_executor> strand_;
  AnalyticsWiring wiring_;
  boost::asio::steady_timer pause_;
  std::atomic<bool> stopped_{false};
  // Touched only on the strand.
  std::shared_ptr<net::websocket::WebSocket> current_;
};

}  // namespace fernwick::telemetry::analytics
