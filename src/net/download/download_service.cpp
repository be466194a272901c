/*
 * Sets up download batches and starts their runs. new_download_service reads the concurrency and
 * the stall limit once, so a later change of the settings does not reach a service already made.
 * Both download_all overloads end in download_streamed, to which the whole job list goes as a
 * single, last batch.
 */
#include "net/download/download_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/runtime.h"
#include "net/download/streamed_run.h"
#include "net/http/shared_client.h"
#include "net/http/timeout.h"

namespace fernwick::net::download {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Guards the source below, which may be replaced while another thread creates a service.
std::mutex source_mutex;
std::function<std::uint16_t()> parallel_downloads_source;

}  // namespace

void set_parallel_downloads_source(std::function<std::uint16_t()> source) {
  std::lock_guard lock(source_mutex);
  parallel_downloads_source = std::move(source);
}

DownloadService new_download_service() {
  std::uint16_t parallel = 8;
  {
    std::lock_guard lock(source_mutex);
    // The source runs with the lock held, so it must not call back into this function or the
    // setter: the mutex is not recursive.
    if (parallel_downloads_source) parallel = parallel_downloads_source();
  }
  DownloadService service;
  service.concurrency = std::max<std::uint16_t>(parallel, 1);
  // Cut down to whole milliseconds, a limit too long for the clock stays one it can compare.
  service.policy.stall_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
      net::http::timeout_of_seconds(net::http::request_timeout_secs()));
  return service;
}

void push_download_job(std::vector<DownloadJob>& jobs, DownloadJob job) {
  jobs.push_back(std::move(job));
}

asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>> download_all(
    const DownloadService& service, SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel) {
  co_return co_await download_all(service, std::move(reporter), std::move(cancel),
                                  net::http::http_client());
}

asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>> download_all(
    const DownloadService& service, SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel, net::http::HttpClient client) {
  // Holds the service by reference, so the caller must keep it alive until the run has ended.
  JobProducer all = [&service](JobFeed& feed) -> asio::awaitable<bool> {
    // A copy, because the feed takes its jobs by move and the service must keep its own for
    // another run.
    std::vector<DownloadJob> jobs = service.jobs;
    co_await feed.add_last(std::move(jobs));
    co_return true;
  };
  co_return co_await download_streamed(service, std::move(all), std::move(reporter),
                                       std::move(cancel), std::move(client));
}

}  // namespace fernwick::net::download
