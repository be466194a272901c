#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

namespace fernwick::platform {
class ConsoleSink;
}

namespace fernwick::app {

/// Headless, the line "Open the launcher: …" is what the person at the terminal needs, and the
/// records that follow it push it up and out of sight. Once the terminal has been quiet for
/// `quiet` after a record, the line is written again, as long as its address still opens the
/// page (nobody has used it, no later address retired it).
class AddressLineRepeat : public std::enable_shared_from_this<AddressLineRepeat> {
 public:
  /// Long enough that a burst of retries (Discord's come every 2 s) counts as one.
  static constexpr std::chrono::milliseconds kQuiet{3000};

  /// Follows the records `console` writes from now on; the timer runs on `executor`, which one
  /// thread runs.
  static std::shared_ptr<AddressLineRepeat> start(boost::asio::any_io_executor executor,
                                                  platform::ConsoleSink& console,
                                                  std::string line,
                                                  std::function<bool()> still_opens,
                                                  std::chrono::milliseconds quiet = kQuiet);
  AddressLineRepeat(const AddressLineRepeat&) = delete;
  AddressLineRepeat& operator=(const AddressLineRepeat&) = delete;
  ~AddressLineRepeat() = default;

  /// From here on the line is not written again. Not from a thread that is logging.
  void stop();

 private:
  AddressLineRepeat(boost::asio::any_io_executor executor, platform::ConsoleSink& console,
                    std::string line, std::function<bool()> still_opens,
                    std::chrono::milliseconds quiet);
  /// A record reached the terminal (any thread): the quiet starts anew.
  void record_written();
  void quiet_reached();

  boost::asio::any_io_executor executor_;
  platform::ConsoleSink& console_;
  std::string line_;
  std::function<bool()> still_opens_;
  std::chrono::milliseconds quiet_;
  boost::asio::steady_timer timer_;  ///< used only on executor_'s thread
  std::atomic<bool> stopped_ = false;
};

}  // namespace fernwick::app
