#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "core/error.h"
#include "net/download/download_job.h"
#include "net/download/fetch_file.h"
#include "net/download/progress_reporter.h"
#include "net/download/streamed_run.h"
#include "net/http/http_client.h"

namespace fernwick::net::download {

/// A batch of files to bring onto disk, run once (or again) with download_all().
struct DownloadService {
  std::vector<DownloadJob> jobs;
  std::uint16_t concurrency = 1;  ///< most transfers at the same time; at least 1
  RetryPolicy policy;             ///< attempts (5), pauses, stall limit
};

/// Why a run as a whole ended without its result list.
class DownloadRunError : public Error {
 public:
  using Error::Error;
};

/// An empty service: concurrency from the `parallel_downloads` setting (0 counts as 1), five
/// attempts, the configured request time-out as the stall limit.
DownloadService new_download_service();

/// Appends `job` at the end of `jobs`.
void push_download_job(std::vector<DownloadJob>& jobs, DownloadJob job);

/// Installs where new_download_service() reads `parallel_downloads` (the settings module wires
/// its configuration in at start); until then 8.
void set_parallel_downloads_source(std::function<std::uint16_t()> source);

/// Runs every job: first checks in parallel which files are already in place (right size and,
/// when a SHA-1 is given, the right digest) and takes those as done, then transfers the rest,
/// `concurrency` at a time. Jobs that share a target are never written at the same time: the
/// first transfers, the others find its file. Answers one result per job, in job order; a failed
/// file is an entry, not an error of the run. Reports "verifying" (jobs) and "downloading"
/// (bytes) to `reporter`, then finishes it. A tripped `cancel` stops the transfers, leaves no
/// partial file and fails with "Download cancelled". The service is left unchanged.
boost::asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>> download_all(
    const DownloadService& service, SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel = std::nullopt);

/// As download_all(), through `client` instead of the shared one.
boost::asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>> download_all(
    const DownloadService& service, SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel, net::http::HttpClient client);

}  // namespace fernwick::net::download
