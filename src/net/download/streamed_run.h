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
  /// parallel, chunk by chunk), the others are fetched as soon as a transfer is free, while
  /// the producer goes on. More jobs follow.
  virtual boost::asio::awaitable<void> add(std::vector<DownloadJob> jobs) = 0;
  /// The same for the last jobs of the list. Their call starts "verifying" with every job of
  /// the run and, once they are checked, "downloading" with the sizes of every job left to
  /// fetch; what the earlier jobs did meanwhile shows at those starts (RunProgress).
  virtual boost::asio::awaitable<void> add_last(std::vector<DownloadJob> jobs) = 0;
};

/// Hands a run its jobs, the last of them through add_last(); answers false when the list
/// cannot be completed (the run then starts nothing more and fails with "Download job list
/// incomplete" once its transfers have ended).
using JobProducer = std::function<boost::asio::awaitable<bool>(JobFeed&)>;

/// download_all() with a job list that is still being built: the first jobs are fetched while
/// `produce` works out the rest, with at most the service's `concurrency` transfers at once
/// over all of them. The service's own job list is not used. Answers one result per job added,
/// in the order added.
boost::asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>>
download_streamed(const DownloadService& service, JobProducer produce, SharedReporter reporter,
                  std::optional<cancellation::CancelToken> cancel, net::http::HttpClient client);

}  // namespace fernwick::net::download
