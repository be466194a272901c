#include "net/download/streamed_run.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "core/usable_cores.h"
#include "net/download/bounded_parallel.h"
#include "net/download/download_service.h"
#include "net/download/file_check.h"

namespace fernwick::net::download {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

using Strand = asio::strand<asio::any_io_executor>;
using Marks = std::vector<std::optional<VerificationStatus>>;

// The pre-check reads metadata and hashes files; spread it over the cores.
std::size_t check_slices() { return std::max(2u, usable_cores()); }

// Which of the jobs [begin, end) are already in place.
asio::awaitable<Marks> check_in_place(const std::vector<DownloadJob>& jobs, std::size_t begin,
                                      std::size_t end, FolderPresence& folders) {
  Marks marks(end - begin);
  // A blocking task for every 32 jobs at least: a small batch is not worth a thread a job.
  const std::size_t slices = std::min(check_slices(), (end - begin + 31) / 32);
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
  co_return marks;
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

// One run, all of it on one strand: the producer, the transfer workers and the later rounds
// share its state without locks. Jobs and results live in deques, whose elements stay in
// place while more are appended, so a transfer may hold its job across its awaits.
class StreamedRun final : public JobFeed {
 public:
  StreamedRun(const DownloadService& service, SharedReporter reporter,
              std::optional<cancellation::CancelToken> cancel, net::http::HttpClient client,
              Strand strand)
      : concurrency_(std::max<std::uint16_t>(service.concurrency, 1)),
        progress_(std::make_shared<RunProgress>(std::move(reporter))),
        cancel_(cancel),
        context_{.client = std::move(client),
                 .progress = progress_,
                 .cancel = std::move(cancel),
                 .policy = service.policy},
        strand_(strand),
        work_(strand),
        ended_(strand) {
    work_.expires_at(asio::steady_timer::time_point::max());
    ended_.expires_at(asio::steady_timer::time_point::max());
  }

  asio::awaitable<void> add(std::vector<DownloadJob> jobs) override {
    co_await take(std::move(jobs));
  }

  asio::awaitable<void> add_last(std::vector<DownloadJob> jobs) override {
    progress_->list_complete(jobs_.size() + jobs.size());
    co_await take(std::move(jobs));
    progress_->checks_done();
  }

  asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>> run(
      JobProducer produce) {
    // Stopping is the token's business; a cancelled parent must not end the waits below.
    co_await asio::this_coro::reset_cancellation_state(
        [](asio::cancellation_type) { return asio::cancellation_type::none; });
    for (std::uint16_t i = 0; i < concurrency_; ++i) {
      ++running_;
      asio::co_spawn(strand_, worker(), [this](std::exception_ptr thrown) {
        if (thrown && !failure_) failure_ = thrown;
        --running_;
        ended_.cancel();
      });
    }
    bool complete = false;
    try {
      complete = co_await produce(*this);
    } catch (...) {
      failure_ = std::current_exception();
    }
    // A producer that never added its last jobs: the phases still come, with what it added.
    progress_->list_complete(jobs_.size());
    progress_->checks_done();
    producing_ = false;
    if (!complete) ready_.clear();
    work_.cancel();
    while (running_ > 0) co_await ended_.async_wait(asio::as_tuple(asio::use_awaitable));
    if (failure_) std::rethrow_exception(failure_);
    if (complete) co_await run_later_rounds();
    progress_->finish();
    if (stopped()) co_return std::unexpected(DownloadRunError("Download cancelled"));
    if (!complete) co_return std::unexpected(DownloadRunError("Download job list incomplete"));
    std::vector<DownloadResult> answered;
    answered.reserve(results_.size());
    for (auto& result : results_) answered.push_back(std::move(*result));
    co_return answered;
  }

 private:
  bool stopped() const { return cancelled_ || (cancel_ && cancel_->is_cancelled()); }

  // Checks the jobs chunk by chunk and queues each chunk's jobs that are not in place at once,
  // so that they are fetched while the next chunk is checked.
  asio::awaitable<void> take(std::vector<DownloadJob> jobs) {
    const std::size_t chunk = std::max<std::size_t>(512, jobs.size() / 100);
    FolderPresence folders;
    for (std::size_t begin = 0; begin < jobs.size(); begin += chunk) {
      const std::size_t end = std::min(jobs.size(), begin + chunk);
      const Marks marks = co_await check_in_place(jobs, begin, end, folders);
      std::uint64_t bytes = 0;
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t index = jobs_.size();
        results_.emplace_back();
        if (const auto& mark = marks[i - begin]) {
          results_.back() =
              DownloadReport{.path = jobs[i].path, .status = 200, .verification = *mark};
        } else {
          bytes = saturating_add(bytes, jobs[i].size);
          queue(index, jobs[i].path);
        }
        jobs_.push_back(std::move(jobs[i]));
      }
      progress_->checked(end - begin);
      progress_->queued(bytes);
      work_.cancel();  // wakes the idle workers
    }
  }

  // A job to fetch: at once, or after the earlier jobs of its target.
  void queue(std::size_t index, const fs::path& target) {
    const std::size_t round = seen_[target_key(target)]++;
    if (round == 0) {
      ready_.push_back(index);
    } else {
      if (round > later_rounds_.size()) later_rounds_.resize(round);
      later_rounds_[round - 1].push_back(index);
    }
  }

  // Takes the next ready job, waits while the producer may still add some.
  asio::awaitable<void> worker() {
    for (;;) {
      if (stopped()) co_return;
      if (!ready_.empty()) {
        const std::size_t index = ready_.front();
        ready_.pop_front();
        auto result = co_await download_file_with_retries(jobs_[index], context_, false);
        if (!result) {
          cancelled_ = true;
          co_return;
        }
        results_[index] = std::move(*result);
        continue;
      }
      if (!producing_) co_return;
      co_await work_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
  }

  // Jobs sharing a target with an earlier one: each round after all before it, so that the
  // first transfers and the others then find its file.
  asio::awaitable<void> run_later_rounds() {
    for (const std::vector<std::size_t>& round : later_rounds_) {
      if (stopped()) co_return;
      co_await for_each_bounded(
          round.size(), concurrency_, [&](std::size_t slot) -> asio::awaitable<void> {
            const std::size_t index = round[slot];
            if (stopped()) co_return;
            auto result = co_await download_file_with_retries(jobs_[index], context_, true);
            if (!result) {
              cancelled_ = true;
              co_return;
            }
            results_[index] = std::move(*result);
          });
    }
  }

  std::uint16_t concurrency_;
  std::shared_ptr<RunProgress> progress_;
  std::optional<cancellation::CancelToken> cancel_;
  FetchContext context_;
  Strand strand_;
  asio::steady_timer work_;   // cancelled whenever jobs arrive or the producer is done
  asio::steady_timer ended_;  // cancelled whenever a worker ends
  std::deque<DownloadJob> jobs_;
  std::deque<std::optional<DownloadResult>> results_;
  std::deque<std::size_t> ready_;
  std::vector<std::vector<std::size_t>> later_rounds_;
  std::unordered_map<std::string, std::size_t> seen_;
  std::size_t running_ = 0;
  std::exception_ptr failure_;  ///< the first throw of the producer or a worker
  bool producing_ = true;
  bool cancelled_ = false;
};

asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>>
run_streamed_on_strand(std::shared_ptr<StreamedRun> run, JobProducer produce) {
  co_return co_await run->run(std::move(produce));
}

}  // namespace

asio::awaitable<std::expected<std::vector<DownloadResult>, DownloadRunError>> download_streamed(
    const DownloadService& service, JobProducer produce, SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel, net::http::HttpClient client) {
  const Strand strand(co_await asio::this_coro::executor);
  auto run = std::make_shared<StreamedRun>(service, std::move(reporter), std::move(cancel),
                                           std::move(client), strand);
  co_return co_await asio::co_spawn(strand, run_streamed_on_strand(run, std::move(produce)),
                                    asio::use_awaitable);
}

}  // namespace fernwick::net::download
