#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "net/download/download_job.h"
#include "net/download/run_progress.h"
#include "net/http/download.h"
#include "net/http/http_client.h"

namespace fernwick::net::download {

/// How often and how patiently one file is requested.
struct RetryPolicy {
  std::uint16_t attempts = 5;
  /// Before the next attempt after a failure to reach the server or a broken body: this times the
  /// number of attempts made so far.
  std::chrono::milliseconds transport_pause{200};
  /// Before the next attempt after a 5xx answer: this times the number of attempts made so far.
  std::chrono::milliseconds server_error_pause{500};
  /// A transfer that receives nothing for this long is abandoned and tried again.
  std::chrono::milliseconds stall_timeout{10000};
};

/// What every transfer of one run shares.
struct FetchContext {
  net::http::HttpClient client;
  std::shared_ptr<RunProgress> progress;  ///< may be null
  std::optional<cancellation::CancelToken>
      cancel;  ///< tripped: transfers stop, nothing is left behind
  RetryPolicy policy;
};

/// Brings one job's file into place: streams each attempt to a temporary file beside the target,
/// hashing it on the way, and renames it into place only when complete and matching its SHA-1, so
/// a file under the final name is always whole. Requests are repeated while attempts remain after
/// a failure to reach the server, a broken or stalled body and a 5xx answer (with a growing
/// pause); a 4xx answer ends the job at once. A digest mismatch removes the target and ends the
/// job. With `recheck`, a file already in place is taken without a request. Answers nothing when
/// the run was cancelled (the temporary file is gone by then).
boost::asio::awaitable<std::optional<DownloadResult>> download_file_with_retries(
    const DownloadJob& job, const FetchContext& context, bool recheck = false);

/// The steps of download_file_with_retries() for a run that sends a job's first attempt itself
/// (through a lane) and hands only a failed one back to the retries.

/// The request of one attempt; `received` counts the bytes it brings (on the transfer thread)
/// and must outlive it.
net::http::DownloadRequest attempt_request(const DownloadJob& job, const FetchContext& context,
                                           std::uint64_t* received);

/// What one attempt means for its job: done (the job's result, or nothing when the run was
/// cancelled), or another attempt after `pause`. Updates the report, logs and rewinds the
/// attempt's `received` bytes as the retries do.
struct AttemptVerdict {
  bool done = false;
  std::optional<DownloadResult> result;
  std::chrono::milliseconds pause{0};
};
AttemptVerdict judge_attempt(
    const DownloadJob& job, const FetchContext& context,
    const std::expected<net::http::DownloadResult, net::http::DownloadFailure>& outcome,
    std::uint64_t received, std::uint16_t attempt, DownloadReport& report);

/// The attempts after attempt `failed`, which was judged not done: `pause` first (nothing when
/// the run is cancelled meanwhile), then on as download_file_with_retries() goes.
boost::asio::awaitable<std::optional<DownloadResult>> retry_after_attempt(
    const DownloadJob& job, const FetchContext& context, DownloadReport report,
    std::uint16_t failed, std::chrono::milliseconds pause);

}  // namespace fernwick::net::download
