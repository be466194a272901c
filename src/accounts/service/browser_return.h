#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>

#include "accounts/service/service_records.h"

namespace fernwick::accounts::service {

/// What a waiting sign-in and its callback listener's connections share: the state the browser
/// must bring back, taken by the first connection that brings it, and that connection's outcome.
/// Connections without the state change nothing, so a stranger who finds the port first cannot
/// end the sign-in.
class BrowserReturn : public std::enable_shared_from_this<BrowserReturn> {
 public:
  /// The account, or the text the sign-in fails with.
  using Outcome = std::expected<FernwickAccount, std::string>;

  enum class Take {
    Mismatch,  ///< no state, or another one: the sign-in goes on waiting
    Taken,     ///< this connection completes the sign-in and must report()
    Gone,      ///< the state was taken before, or the wait is over
  };

  /// `executor` is where the sign-in waits.
  BrowserReturn(const boost::asio::any_io_executor& executor, std::string state);

  /// Takes the state when `state` is it and nobody took it before. Safe from any thread.
  Take take(const std::optional<std::string>& state);

  /// The outcome of the connection that took the state. Safe from any thread.
  void report(Outcome outcome);

  /// The reported outcome. While no connection has taken the state it waits up to `limit`
  /// (nothing when that runs out; later connections then find it Gone); once one has, it waits
  /// for that connection's outcome.
  boost::asio::awaitable<std::optional<Outcome>> wait(std::chrono::milliseconds limit);

 private:
  enum class Phase { Waiting, Taken, Over };
  /// Ends the wait for a connection to take the state; false when one already took it.
  bool end_waiting();

  std::mutex mutex_;
  std::string state_;
  Phase phase_ = Phase::Waiting;
  /// One message, ever: the taker's outcome or the end of the wait (error timed_out).
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Outcome)> outcome_;
};

}  // namespace fernwick::accounts::service
