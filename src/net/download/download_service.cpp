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
#include "net/download/bounded_parallel.h"
#include "net/download/file_check.h"
#include "net/http/shared_client.h"
#include "net/http/timeout.h"

namespace fernwick::net::download {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

std::mutex source_mutex;
std::function<std::uint16_t()> parallel_downloads_source;

using Results = std::vector<std::optional<DownloadResult>>;

// The pre-check reads metadata and hashes files; spread it over the cores.
std::size_t check_slices() { return std::max(2u, std::thread::hardware_concurrency()); }

// Marks the jobs already in place; answers the indexes of the others in job order.
asio::awaitable<std::vector<std::size_t>> check_in_place(const std::vector<DownloadJob>& jobs,
                                                         Results& results,
                                                         const SharedReporter& reporter) {
  const std::size_t chunk = std::max<std::size_t>(512, jobs.size() / 100);
  std::vector<std::size_t> to_fetch;
  FolderPresence folders;
  for (std::size_t begin = 0; begin < jobs.size(); begin += chunk) {
    const std::size_t end = std::min(jobs.size(), begin + chunk);
    std::vector<std::optional<VerificationStatus>> marks(end - begin);
    const std::size_t slices = std::min(check_slices(), end - begin);
    std::atomic<std::size_t> next{begin};  // files differ in size: each worker takes the next job
    co_await for_each_bounded(slices, slices, [&](std::size_t) -> asio::awaitable<void> {
      co_await run_blocking("download pre-check", [&] {
        for (std::size_t i = next++; i < end; i = next++) {
          if (jobs[i].url.empty()) {
            marks[i - begin] = VerificationStatus::Unverified;
          } else if (folders.holds(jobs[i].path)) {
            marks[i - begin] = file_in_place(jobs[i]);
          }
        }
      });
    });
    for (std::size_t i = begin; i < end; ++i) {
      if (marks[i - begin]) {
        results[i] =
            DownloadReport{.path = jobs[i].path, .status = 200, .verification = *marks[i - begin]};
      } else {
        to_fetch.push_back(i);
      }
    }
    if (reporter) reporter->advance_progress(end - begin);
  }
  co_return to_fetch;
}

// A target as a key of the rounds: its text, normalised only when it holds "." or ".."
// components or doubled separators, which the paths callers build never do.
std::string target_key(const fs::path& path) {
  const std::string& text = path.native();
  const bool plain =
      text.find("//") == std::string::npos && text.find("/./") == std::string::npos &&
      text.find("/../") == std::string::npos && !text.ends_with("/.") && !text.ends_with("/..") &&
      !text.starts_with("./") && !text.starts_with("../") && text != "." && text != "..";
  return plain ? text : path.lexically_normal().native();
}

// Splits the jobs to fetch into rounds in which no two share a target; order kept in each.
std::vector<std::vector<std::size_t>> rounds_by_target(const std::vector<DownloadJob>& jobs,
                                                       const std::vector<std::size_t>& to_fetch) {
  std::vector<std::vector<std::size_t>> rounds;
  std::unordered_map<std::string, std::size_t> seen;
  seen.reserve(to_fetch.size());
  for (std::size_t index : to_fetch) {
    const std::size_t round = seen[target_key(jobs[index].path)]++;
    if (round == rounds.size()) rounds.emplace_back();
    rounds[round].push_back(index);
  }
  return rounds;
}

}  // namespace

void set_parallel_downloads_source(std::function<std::uint16_t()> source) {
  std::lock_guard lock(source_mutex);
  parallel_downloads_source = std::move(source);
}

DownloadService new_download_service() {
  std::uint16_t parallel = 8;
  {
    std::lock_guard lock(source_mutex);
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
  const std::vector<DownloadJob> jobs = service.jobs;
  Results results(jobs.size());
  if (reporter) reporter->start_phase(DownloadPhase::Verifying, jobs.size());
  const std::vector<std::size_t> to_fetch = co_await check_in_place(jobs, results, reporter);

  std::uint64_t total = 0;
  for (std::size_t index : to_fetch) total += jobs[index].size;
  if (reporter) reporter->start_phase(DownloadPhase::Downloading, total);

  const FetchContext context{.client = std::move(client),
                             .reporter = reporter,
                             .cancel = cancel,
                             .policy = service.policy};
  bool cancelled = false;
  bool later_round = false;
  for (const std::vector<std::size_t>& round : rounds_by_target(jobs, to_fetch)) {
    co_await for_each_bounded(
        round.size(), service.concurrency, [&](std::size_t slot) -> asio::awaitable<void> {
          const std::size_t index = round[slot];
          if (cancelled) co_return;
          auto result = co_await download_file_with_retries(jobs[index], context, later_round);
          if (!result) {
            cancelled = true;
            co_return;
          }
          results[index] = std::move(*result);
        });
    if (cancelled || (cancel && cancel->is_cancelled())) break;
    later_round = true;
  }
  if (cancelled || (cancel && cancel->is_cancelled())) {
    if (reporter) reporter->finish_progress();
    co_return std::unexpected(DownloadRunError("Download cancelled"));
  }
  if (reporter) reporter->finish_progress();
  std::vector<DownloadResult> answered;
  answered.reserve(results.size());
  for (auto& result : results) answered.push_back(std::move(*result));
  co_return answered;
}

}  // namespace fernwick::net::download
