#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "net/download/download_job.h"
#include "net/download/run_progress.h"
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

}  // namespace fernwick::net::download
