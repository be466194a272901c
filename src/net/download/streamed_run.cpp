#include "net/download/streamed_run.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "core/usable_cores.h"
#include "net/download/bounded_parallel.h"
#include "net/download/download_service.h"
#include "net/download/file_check.h"
#include "net/download/log_targets.h"
#include "net/http/download.h"
#include "net/http/transfer_lane.h"

namespace fernwick::net::download {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

using Strand = asio::strand<asio::any_io_executor>;
using Marks = std::vector<std::optional<VerificationStatus>>;

spdlog::logger& download_service_log() { return log::logger(kDownloadServiceLog); }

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

// One run. The producer and the later rounds run on one strand; the first attempt at each job
// runs on a lane of the client (transfer_lane.h), whose transfer thread takes the next ready
// job as soon as the last has ended and judges, checks and places each file where its bytes
// arrived. An attempt that is to be tried again goes to the retries on the strand, its lane
// waiting for it. Jobs and results live in deques, whose elements stay in place while more are
// appended, so a lane may hold its job and its result slot without the lock.
class StreamedRun final : public JobFeed, public std::enable_shared_from_this<StreamedRun> {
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
        ended_(strand) {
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
    start_lanes();
    bool complete = false;
    try {
      complete = co_await produce(*this);
    } catch (...) {
      fail(std::current_exception());
    }
    // A producer that never added its last jobs: the phases still come, with what it added.
    progress_->list_complete(jobs_.size());
    progress_->checks_done();
    std::vector<std::function<void()>> waiting;
    {
      std::lock_guard lock(mutex_);
      producing_ = false;
      if (!complete) ready_.clear();
      waiting.swap(waiting_);
    }
    for (const auto& wake : waiting) wake();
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
  class Lane;

  // A job a lane has taken, and where its result goes.
  struct Taken {
    const DownloadJob* job = nullptr;
    std::optional<DownloadResult>* result = nullptr;
  };

  bool stopped() const { return cancelled_ || (cancel_ && cancel_->is_cancelled()); }

  // `concurrency_` lanes, each on the least busy transfer thread of the client.
  void start_lanes();

  void fail(std::exception_ptr thrown) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = thrown;
  }

  void cancel_run() { cancelled_ = true; }

  // The next ready job for a lane; none with `wait` set: more may come, `wake` is called then.
  std::optional<Taken> take_ready(const std::function<void()>& wake, bool& wait) {
    std::lock_guard lock(mutex_);
    wait = false;
    if (stopped() || failure_) return std::nullopt;
    if (!ready_.empty()) {
      const std::size_t index = ready_.front();
      ready_.pop_front();
      return Taken{&jobs_[index], &results_[index]};
    }
    if (producing_) {
      wait = true;
      waiting_.push_back(wake);
    }
    return std::nullopt;
  }

  // The attempts after a lane's failed one, on the strand; the lane waits, and is woken after.
  void retry(std::shared_ptr<Lane> lane, Taken taken, DownloadReport report,
             std::chrono::milliseconds pause);
  asio::awaitable<void> run_retry(Taken taken, DownloadReport report,
                                  std::chrono::milliseconds pause) {
    auto result = co_await retry_after_attempt(*taken.job, context_, std::move(report), 1, pause);
    if (result) {
      *taken.result = std::move(*result);
    } else {
      cancel_run();
    }
  }

  // Checks the jobs chunk by chunk and queues each chunk's jobs that are not in place at once,
  // so that they are fetched while the next chunk is checked.
  asio::awaitable<void> take(std::vector<DownloadJob> jobs) {
    const std::size_t chunk = std::max<std::size_t>(512, jobs.size() / 100);
    FolderPresence folders;
    for (std::size_t begin = 0; begin < jobs.size(); begin += chunk) {
      const std::size_t end = std::min(jobs.size(), begin + chunk);
      const Marks marks = co_await check_in_place(jobs, begin, end, folders);
      std::vector<std::function<void()>> waiting;
      {
        std::lock_guard lock(mutex_);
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
        // Told before a lane can take the jobs, so their bytes never arrive before their size.
        progress_->checked(end - begin);
        progress_->queued(bytes);
        waiting.swap(waiting_);
      }
      for (const auto& wake : waiting) wake();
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
              cancel_run();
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
  asio::steady_timer ended_;  // cancelled whenever a lane ends
  std::size_t running_ = 0;   ///< lanes not ended, on the strand

  // Shared with the lanes' transfer threads.
  std::mutex mutex_;
  std::deque<DownloadJob> jobs_;
  std::deque<std::optional<DownloadResult>> results_;
  std::deque<std::size_t> ready_;
  std::vector<std::function<void()>> waiting_;  ///< wakes of the lanes waiting for jobs
  std::exception_ptr failure_;                  ///< the first throw of the producer or a lane
  bool producing_ = true;
  std::atomic<bool> cancelled_ = false;

  // The strand's own.
  std::vector<std::vector<std::size_t>> later_rounds_;
  std::unordered_map<std::string, std::size_t> seen_;
};

// One transfer of the run: the next ready job's first attempt, on the transfer thread.
class StreamedRun::Lane final : public net::http::LaneFeed,
                                public std::enable_shared_from_this<Lane> {
 public:
  explicit Lane(std::shared_ptr<StreamedRun> run) : run_(std::move(run)) {}

  void on_wakeable(std::function<void()> wake) override { wake_ = std::move(wake); }

  Next next(net::http::LaneRequest& request) override {
    try {
      if (retrying_) return Next::kWait;
      bool wait = false;
      auto taken = run_->take_ready(wake_, wait);
      if (!taken) return wait ? Next::kWait : Next::kDone;
      taken_ = *taken;
      const DownloadJob& job = *taken_.job;
      download_service_log().debug("Downloading {}", job.url);
      if (run_->progress_) run_->progress_->set_current_item(job.url);
      received_ = 0;
      download_.emplace(attempt_request(job, run_->context_, &received_));
      request = download_->take_request();
      return Next::kRequest;
    } catch (...) {
      run_->fail(std::current_exception());
      return Next::kDone;
    }
  }

  void ended(net::http::TransferResult result) override {
    try {
      const auto outcome = download_->outcome(result);
      download_.reset();
      DownloadReport report{.path = taken_.job->path};
      AttemptVerdict verdict =
          judge_attempt(*taken_.job, run_->context_, outcome, received_, 1, report);
      if (!verdict.done) {
        retrying_ = true;
        run_->retry(shared_from_this(), taken_, std::move(report), verdict.pause);
      } else if (verdict.result) {
        *taken_.result = std::move(*verdict.result);
      } else {
        run_->cancel_run();
      }
    } catch (...) {
      run_->fail(std::current_exception());
    }
  }

  // The job's retries are over: the lane takes the next.
  void retried() {
    retrying_ = false;
    if (wake_) wake_();
  }

 private:
  std::shared_ptr<StreamedRun> run_;
  std::function<void()> wake_;
  Taken taken_;
  std::optional<net::http::LaneDownload> download_;
  std::uint64_t received_ = 0;  ///< by the attempt under way, counted on the transfer thread
  std::atomic<bool> retrying_ = false;
};

void StreamedRun::start_lanes() {
  auto self = shared_from_this();
  for (std::uint16_t i = 0; i < concurrency_; ++i) {
    ++running_;
    asio::co_spawn(strand_, context_.client.run_lane(std::make_shared<Lane>(self)),
                   [self](std::exception_ptr thrown) {
                     if (thrown) self->fail(thrown);
                     --self->running_;
                     self->ended_.cancel();
                   });
  }
}

void StreamedRun::retry(std::shared_ptr<Lane> lane, Taken taken, DownloadReport report,
                        std::chrono::milliseconds pause) {
  // The coroutine starts on the strand: its frame is not made on the transfer thread.
  asio::post(strand_, [self = shared_from_this(), lane = std::move(lane), taken,
                       report = std::move(report), pause]() mutable {
    asio::co_spawn(self->strand_, self->run_retry(taken, std::move(report), pause),
                   [self, lane = std::move(lane)](std::exception_ptr thrown) {
                     if (thrown) self->fail(thrown);
                     lane->retried();
                   });
  });
}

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
