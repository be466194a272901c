#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/http/http_client.h"
#include "telemetry/crash/crash_endpoint.h"

namespace fernwick::telemetry::crash {

/// How one envelope fared.
enum class SendOutcome {
  kAccepted,  ///< the service took it
  kRejected,  ///< the service refused it for good (a 4xx answer other than 429)
  kFailed,    ///< it did not arrive; sending it again later may work
  kSkipped,   ///< reports were switched off before it went out
};

/// Sends envelopes to one endpoint on a thread of its own, so a caller never waits for the
/// network. At most kMaxQueued envelopes wait at once; more are dropped. A failed send is
/// logged at debug level only, and records logged on the sending thread are never reported,
/// so a failing service cannot cause reports about itself.
class EnvelopeSender {
 public:
  static constexpr std::size_t kMaxQueued = 32;

  /// `client`: the client to send with, the shared one when empty. `allowed` is asked on the
  /// sending thread before each send (the user may have switched reports off since).
  EnvelopeSender(CrashEndpoint endpoint, std::optional<net::http::HttpClient> client,
                 std::function<bool()> allowed, std::chrono::milliseconds shutdown_budget);
  /// Gives the queued envelopes the shutdown budget to go out, then abandons the rest.
  ~EnvelopeSender();
  EnvelopeSender(const EnvelopeSender&) = delete;
  EnvelopeSender& operator=(const EnvelopeSender&) = delete;

  /// Queues one envelope; `done` runs on the sending thread with its outcome. False (and
  /// `done` never runs) when the queue is full.
  bool post(std::string envelope, std::function<void(SendOutcome)> done = {});

  /// Runs `work` on the sending thread (file work that must not hold up the caller).
  void run_later(std::function<void()> work);

  /// Whether the calling thread is the one that sends.
  static bool on_sending_thread();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace fernwick::telemetry::crash
