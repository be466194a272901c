#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "net/download/download_job.h"
#include "net/download/progress_reporter.h"
#include "net/http/http_client.h"

namespace fernwick::net::download {

struct DownloadService;
class DownloadRunError;

/// Where a producer hands a running download its jobs.
class JobFeed {
 public:
  virtual ~JobFeed() = default;
  /// Appends jobs to the run: the files already in place are taken as done (checked in
  /// parallel), the others are fetched as soon as a transfer is free, while the producer goes
  /// on. The first call reports "verifying" (its jobs) and starts "downloading" with the bytes
  /// it leaves to fetch; each later one adds the bytes it leaves to fetch to that total before
  /// any of them arrives, so the amount never passes the total.
  virtual boost::asio::awaitable<void> add(std::vector<DownloadJob> jobs) = 0;
};

/// Hands a run its jobs; answers false when the list cannot be completed (the run then starts
/// nothing more and fails with "Download job list incomplete" once its transfers have ended).
using JobProducer = std::function<boost::asio::awaitable<bool>(JobFeed&)>;

/// download_all() with a job list that is still being built: the first jobs are fetched while
/// `produce` works out the rest, with at most the service's `concurrency` transfers at once
/// over all of them. The service's own job list is not used. Answers one result per job added,
/// in the order added.
boost::asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>>
download_streamed(const DownloadService& service, JobProducer produce, SharedReporter reporter,
                  std::optional<cancellation::CancelToken> cancel, net::http::HttpClient client);

}  // namespace fernwick::net::download
