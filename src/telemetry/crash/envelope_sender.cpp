/*
 * Takes envelopes from any thread and sends them over HTTP on one background thread. A caller
 * raises the queued count under the mutex, hands the job to an io_context and returns; the sending
 * thread runs the job and lowers the count. The destructor waits on that count for at most the
 * shutdown budget, then cancels the remaining sends and joins the thread.
 */
#include "telemetry/crash/envelope_sender.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "core/log.h"
#include "net/http/shared_client.h"
#include "telemetry/crash/crash_event.h"
#include "telemetry/crash/crash_log.h"

namespace fernwick::telemetry::crash {
namespace {

namespace asio = boost::asio;

// Each thread has its own copy, and only a sender's thread sets it, so other threads read false.
thread_local bool sending_thread = false;

// The whole exchange of one envelope; a report is small.
constexpr std::chrono::seconds kSendLimit{30};

SendOutcome outcome_of(const net::http::TransferResult& result) {
  if (!result) {
    crash_log().debug("Crash report not sent: {} ({})", result.error().message,
                      result.error().detail);
    return SendOutcome::kFailed;
  }
  const auto status = result->status;
  if (status >= 200 && status < 300) return SendOutcome::kAccepted;
  crash_log().debug("Crash report not accepted: HTTP {}", status);
  // A 404 is final, while 429, 503 or a 3xx falls through to kFailed, which tells the caller that
  // a later try may work.
  if (status >= 400 && status < 500 && status != 429) return SendOutcome::kRejected;
  return SendOutcome::kFailed;
}

}  // namespace

struct EnvelopeSender::State {
  CrashEndpoint endpoint;
  std::optional<net::http::HttpClient> client;
  std::function<bool()> allowed;
  std::chrono::milliseconds shutdown_budget;
  asio::io_context io;
  // Keeps io.run() from returning while there is nothing to send; the destructor releases it.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::thread thread;
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t queued = 0;                        // under mutex
  // A list, because handlers keep iterators and slots into it while other sends come and go.
  std::list<asio::cancellation_signal> cancels;  // only touched on the sending thread

  asio::awaitable<void> send(std::string envelope, std::function<void(SendOutcome)> done) {
    SendOutcome outcome = SendOutcome::kSkipped;
    // An empty function means sending is allowed. Otherwise a false answer leaves the outcome at
    // kSkipped, and done still runs.
    if (!allowed || allowed()) {
      net::http::HttpRequest request;
      request.method = "POST";
      request.url = endpoint.envelope_url();
      request.headers = {{"X-Sentry-Auth", endpoint.auth_header(client_name())}};
      request.body = net::http::RawBody{std::move(envelope), std::string(kEnvelopeContentType)};
      request.timeout = kSendLimit;
      const net::http::HttpClient sender = client ? *client : net::http::http_client();
      try {
        const net::http::TransferResult result = co_await sender.send(std::move(request));
        outcome = outcome_of(result);
      } catch (const std::exception& abandoned) {
        crash_log().debug("Crash report abandoned at shutdown: {}", abandoned.what());
        outcome = SendOutcome::kFailed;
      }
    }
    if (done) done(outcome);
  }

  void finished() {
    std::lock_guard lock(mutex);
    // Lowered under the mutex so the destructor cannot miss the change between its test and its
    // sleep.
    --queued;
    idle.notify_all();
  }
};

EnvelopeSender::EnvelopeSender(CrashEndpoint endpoint, std::optional<net::http::HttpClient> client,
                               std::function<bool()> allowed,
                               std::chrono::milliseconds shutdown_budget)
    : state_(std::make_shared<State>()) {
  state_->endpoint = std::move(endpoint);
  state_->client = std::move(client);
  state_->allowed = std::move(allowed);
  state_->shutdown_budget = shutdown_budget;
  // Started last, since the thread reads the fields set above. The raw pointer holds because the
  // destructor joins the thread before state_ is released.
  state_->thread = std::thread([state = state_.get()] {
    sending_thread = true;
    state->io.run();
  });
}

EnvelopeSender::~EnvelopeSender() {
  State& state = *state_;
  {
    std::unique_lock lock(state.mutex);
    state.idle.wait_for(lock, state.shutdown_budget, [&] { return state.queued == 0; });
  }
  // What has not gone out within the budget is abandoned.
  asio::post(state.io, [&state] {
    for (auto& cancel : state.cancels) cancel.emit(asio::cancellation_type::terminal);
  });
  // Without the guard, run() returns once the remaining handlers have finished, which lets the
  // join complete.
  state.work.reset();
  state.thread.join();
}

bool EnvelopeSender::post(std::string envelope, std::function<void(SendOutcome)> done) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->queued >= kMaxQueued) return false;
    // Counted before the job is posted, so the destructor never sees zero with a job pending. With
    // 32 counted, the next envelope is refused.
    ++state_->queued;
  }
  asio::post(state_->io, [state = state_.get(), envelope = std::move(envelope),
                          done = std::move(done)]() mutable {
    auto cancel = state->cancels.emplace(state->cancels.end());
    asio::co_spawn(
        state->io, state->send(std::move(envelope), std::move(done)),
        asio::bind_cancellation_slot(cancel->slot(), [state, cancel](std::exception_ptr) {
          state->cancels.erase(cancel);
          state->finished();
        }));
  });
  return true;
}

void EnvelopeSender::run_later(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    // This work is not refused at the limit but does take up a place: while one such job runs, 31
    // envelopes fit.
    ++state_->queued;
  }
  asio::post(state_->io, [state = state_.get(), work = std::move(work)] {
    // An exception leaving this handler would escape io.run() and end the process.
    try {
      work();
    } catch (const std::exception& failure) {
      crash_log().debug("Crash report work failed: {}", failure.what());
    }
    state->finished();
  });
}

bool EnvelopeSender::on_sending_thread() { return sending_thread; }

}  // namespace fernwick::telemetry::crash
