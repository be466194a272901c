#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>

namespace fernwick {

namespace asio = boost::asio;

namespace detail {
struct ContextLife;
}  // namespace detail

/// Runs an action once per burst of triggers, `delay` after the first trigger of the burst, on a
/// timer of the runtime the executor belongs to. Triggers may come from any thread, also from
/// threads of their own that outlive the runtime: once the runtime's context stops, the action
/// no longer runs, and once it is being destroyed, a trigger starts nothing on it. A stopping
/// runtime never waits for a pending action.
class Debounce : public std::enable_shared_from_this<Debounce> {
 public:
  /// `executor` is a runtime's own (Runtime::executor(), or a command's on it), not a strand:
  /// the debounce keeps it past the runtime's end.
  static std::shared_ptr<Debounce> create(asio::any_io_executor executor,
                                          std::chrono::milliseconds delay,
                                          std::function<void()> action);
  Debounce(const Debounce&) = delete;
  Debounce& operator=(const Debounce&) = delete;

  /// Starts the delay unless one is already running.
  void trigger();
  /// After this returns the action never runs again; waits for a run that already started.
  void stop();

 private:
  Debounce(asio::any_io_executor executor, std::chrono::milliseconds delay,
           std::function<void()> action);
  void run();

  asio::any_io_executor executor_;
  std::shared_ptr<detail::ContextLife> context_life_;
  std::chrono::milliseconds delay_;
  std::function<void()> action_;
  std::mutex mutex_;
  bool pending_ = false;
  bool stopped_ = false;
};

}  // namespace fernwick
