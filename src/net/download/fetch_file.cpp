/*
 * Brings one file onto disk in repeated attempts. attempts_from builds a request with
 * attempt_request, sends it and hands the outcome to judge_attempt, which either ends the file or
 * names the pause before the next try. download_file_with_retries starts at attempt 1, while
 * retry_after_attempt joins the same loop after an attempt its caller has already made. An empty
 * optional means the run was cancelled; a failed file is a result of its own.
 */
#include "net/download/fetch_file.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "net/download/file_check.h"
#include "net/download/log_targets.h"
#include "net/http/download.h"

namespace fernwick::net::download {
namespace asio = boost::asio;
namespace fs = std::filesystem;
using HttpKind = net::http::DownloadFailure::Kind;

namespace {

spdlog::logger& download_service_log() { return log::logger(kDownloadServiceLog); }

asio::awaitable<void> sleep_for(std::chrono::milliseconds pause) {
  asio::steady_timer timer(co_await asio::this_coro::executor, pause);
  co_await timer.async_wait(asio::use_awaitable);
}

// A context without a token can never be cancelled.
bool cancelled(const FetchContext& context) {
  return context.cancel && context.cancel->is_cancelled();
}

// Sleeps before the next attempt in short steps; false when the run was cancelled meanwhile.
asio::awaitable<bool> pause_before_retry(const FetchContext& context,
                                         std::chrono::milliseconds pause) {
  constexpr std::chrono::milliseconds kStep{100};
  // A pause of 250 ms sleeps 100, 100 and 50 ms, then drops to -50 and ends the loop, so a cancel
  // is noticed after at most about one step.
  while (pause.count() > 0 && !cancelled(context)) {
    co_await sleep_for(std::min(pause, kStep));
    pause -= kStep;
  }
  // Checked again because the cancel may have come during the last step.
  co_return !cancelled(context);
}

DownloadResult failed(DownloadFailure::Kind kind, const DownloadReport& report,
                      std::string message = {}) {
  return std::unexpected(DownloadFailure{kind, std::move(message), report});
}

// Shared by the loop and judge_attempt so both agree on the last attempt; a policy of 0 attempts
// still gives one.
std::uint16_t attempt_limit(const FetchContext& context) {
  return std::max<std::uint16_t>(context.policy.attempts, 1);
}

// Attempts from `first` on, each sent through the awaiting coroutine.
asio::awaitable<std::optional<DownloadResult>> attempts_from(const DownloadJob& job,
                                                             const FetchContext& context,
                                                             DownloadReport report,
                                                             std::uint16_t first) {
  for (std::uint16_t attempt = first; attempt <= attempt_limit(context); ++attempt) {
    if (cancelled(context)) co_return std::nullopt;
    // Starts at 0 for each attempt, so a rewind takes back only that attempt's bytes. The request
    // writes through this address, so the variable must live until the transfer has ended.
    std::uint64_t received = 0;
    auto request = attempt_request(job, context, &received);
    const auto outcome = co_await net::http::download_to_file(context.client, std::move(request));
    AttemptVerdict verdict = judge_attempt(job, context, outcome, received, attempt, report);
    // The result is empty here when the verdict is a cancelled run.
    if (verdict.done) co_return std::move(verdict.result);
    const bool go_on = co_await pause_before_retry(context, verdict.pause);
    if (!go_on) co_return std::nullopt;
  }
  // Reached without any attempt when `first` is already past the limit; the report passed in then
  // supplies the status.
  co_return failed(DownloadFailure::Kind::Download, report);
}

}  // namespace

net::http::DownloadRequest attempt_request(const DownloadJob& job, const FetchContext& context,
                                           std::uint64_t* received) {
  // The transfer thread watches the attempt: nothing arriving for the stall limit (waiting for
  // the head included) ends it as Stalled, a cancelled run as Abandoned within about 100 ms.
  net::http::DownloadRequest request{.url = job.url,
                                     .target = job.path,
                                     .expected_sha1 = job.sha1,
                                     .size_limit = body_limit(job),
                                     .stall_limit = context.policy.stall_timeout};
  if (context.cancel)
    request.abandoned = [cancel = *context.cancel] { return cancel.is_cancelled(); };
  // The callbacks keep a plain pointer, so the context must hold on to the progress object until
  // the transfer ends.
  RunProgress* progress = context.progress.get();
  // A job of unknown size joins the total only when the response head names a length; a known size
  // is not added here.
  if (progress && job.size == 0) {
    request.on_head = [progress](const net::http::ResponseHead& head) {
      if (head.content_length) progress->add_to_max_value(*head.content_length);
    };
  }
  // Bytes are counted even without a progress object, and `received` must not be null.
  request.on_progress = [progress, received](std::uint64_t piece) {
    *received += piece;
    if (progress) progress->advance_progress(piece);
  };
  return request;
}

// Decides what one attempt means for the file. Success, a cancelled run, a setup error, a
// mismatch, an oversized body, a 4xx status and the last allowed attempt are final; the rest ask
// for a pause that grows with the attempt number. The report is updated in place, so a later
// failure text carries the latest status.
AttemptVerdict judge_attempt(
    const DownloadJob& job, const FetchContext& context,
    const std::expected<net::http::DownloadResult, net::http::DownloadFailure>& outcome,
    std::uint64_t received, std::uint16_t attempt, DownloadReport& report) {
  const auto done = [](DownloadResult result) {
    return AttemptVerdict{.done = true, .result = std::move(result)};
  };
  if (outcome) {
    report.status = 200;
    // The request carried the expected SHA-1 and a mismatch comes back as a failure, so success
    // with a hash given means it matched.
    report.verification =
        job.sha1.empty() ? VerificationStatus::Unverified : VerificationStatus::Ok;
    return done(report);
  }
  const RetryPolicy& policy = context.policy;
  const net::http::DownloadFailure& why = outcome.error();
  std::chrono::milliseconds pause{0};
  switch (why.kind) {
    case HttpKind::Abandoned:
      if (context.progress) context.progress->rewind_progress(received);
      // Done without a result is how the callers recognise a cancelled run.
      return AttemptVerdict{.done = true};
    case HttpKind::Stalled:
      download_service_log().error("Stream error downloading {}: no data for {} ms", job.url,
                                   policy.stall_timeout.count());
      report.status = 500;
      // Grows linearly: with a transport pause of 500 ms, the wait after attempt 3 is 1500 ms.
      pause = policy.transport_pause * attempt;
      break;
    case HttpKind::Setup: return done(failed(DownloadFailure::Kind::Setup, report, why.message));
    case HttpKind::Mismatch: {
      std::error_code ignored;
      // The error code overload does not throw on a file system error, so a failed removal still
      // ends as a verification failure.
      fs::remove(job.path, ignored);
      download_service_log().error("Verification failed, deleted corrupted file: {}",
                                   job.path.string());
      // The transfer itself went through, so the status stays 200 and only the verification field
      // shows the failure.
      report.status = 200;
      report.verification = VerificationStatus::Failed;
      if (context.progress) context.progress->rewind_progress(received);
      return done(failed(DownloadFailure::Kind::Verification, report));
    }
    case HttpKind::TooLarge:
      // Asking again would only write the same bytes again.
      download_service_log().error("Download of {} stopped: {}", job.url, why.message);
      report.status = 500;
      if (context.progress) context.progress->rewind_progress(received);
      return done(failed(DownloadFailure::Kind::Download, report));
    case HttpKind::Status:
      report.status = why.status;
      // A 404 fails the file on the first attempt, while a 503 is tried again after the server
      // error pause.
      if (why.status >= 400 && why.status <= 499)
        return done(failed(DownloadFailure::Kind::Download, report));
      pause = policy.server_error_pause * attempt;
      break;
    case HttpKind::Transport:
      download_service_log().warn("Could not reach {}: {}", job.url, why.message);
      // No HTTP status arrived, so 400 stands for it in the report.
      report.status = 400;
      pause = policy.transport_pause * attempt;
      break;
    case HttpKind::Write:
      download_service_log().error("Failed to write to file");
      report.status = 500;
      pause = policy.transport_pause * attempt;
      break;
    case HttpKind::Receive:
    case HttpKind::Timeout:
      download_service_log().error("Stream error downloading {}: {}", job.url, why.message);
      report.status = 500;
      pause = policy.transport_pause * attempt;
      break;
  }
  // Only outcomes worth another try get here. Rewinding before the limit check takes the bytes
  // back on the last attempt too.
  if (context.progress) context.progress->rewind_progress(received);
  // The last attempt fails at once instead of pausing first: with a limit of 5, attempt 5 ends
  // here.
  if (attempt >= attempt_limit(context)) return done(failed(DownloadFailure::Kind::Download, report));
  return AttemptVerdict{.pause = pause};
}

// `failed` is the number of the attempt already used: with 1 and a limit of 5, attempts 2 to 5
// remain after the pause.
asio::awaitable<std::optional<DownloadResult>> retry_after_attempt(
    const DownloadJob& job, const FetchContext& context, DownloadReport report,
    std::uint16_t failed, std::chrono::milliseconds pause) {
  // Named apart: g++ 12 built `if (!co_await ...) co_return ...;` followed by
  // `co_return co_await attempts_from(..., failed + 1)` into a frame that read its parameters
  // uninitialised.
  const bool go_on = co_await pause_before_retry(context, pause);
  if (!go_on) co_return std::nullopt;
  const std::uint16_t next = failed + 1;
  co_return co_await attempts_from(job, context, std::move(report), next);
}

asio::awaitable<std::optional<DownloadResult>> download_file_with_retries(
    const DownloadJob& job, const FetchContext& context, bool recheck) {
  DownloadReport report{.path = job.path};
  if (recheck) {
    // The lambda refers to `job`, which stays valid because this coroutine waits for the check to
    // end.
    auto present = co_await run_blocking("download check", [&] { return file_in_place(job); });
    if (present) {
      // A file already there counts as if its bytes had arrived, so the progress can still reach
      // its total; an unknown size adds 0.
      if (context.progress) context.progress->advance_progress(job.size);
      report.verification = *present;
      co_return report;
    }
  }
  download_service_log().debug("Downloading {}", job.url);
  if (context.progress) context.progress->set_current_item(job.url);
  co_return co_await attempts_from(job, context, std::move(report), 1);
}

}  // namespace fernwick::net::download
