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

/// Bytes seen by one attempt, written on the transfer thread.
struct AttemptBytes {
  std::atomic<std::uint64_t> received{0};
};

asio::awaitable<void> sleep_for(std::chrono::milliseconds pause) {
  asio::steady_timer timer(co_await asio::this_coro::executor, pause);
  co_await timer.async_wait(asio::use_awaitable);
}

bool cancelled(const FetchContext& context) {
  return context.cancel && context.cancel->is_cancelled();
}

// One attempt. The transfer thread watches it: nothing arriving for the stall limit (waiting for
// the head included) ends it as Stalled, a cancelled run as Abandoned within about 100 ms.
asio::awaitable<std::expected<net::http::DownloadResult, net::http::DownloadFailure>> run_attempt(
    const DownloadJob& job, const FetchContext& context, std::shared_ptr<AttemptBytes> bytes) {
  net::http::DownloadRequest request{.url = job.url,
                                     .target = job.path,
                                     .expected_sha1 = job.sha1,
                                     .size_limit = body_limit(job),
                                     .stall_limit = context.policy.stall_timeout};
  if (context.cancel)
    request.abandoned = [cancel = *context.cancel] { return cancel.is_cancelled(); };
  const std::shared_ptr<RunProgress> progress = context.progress;
  if (progress && job.size == 0) {
    request.on_head = [progress](const net::http::ResponseHead& head) {
      if (head.content_length) progress->add_to_max_value(*head.content_length);
    };
  }
  request.on_progress = [progress, bytes](std::uint64_t piece) {
    bytes->received += piece;
    if (progress) progress->advance_progress(piece);
  };
  co_return co_await net::http::download_to_file(context.client, std::move(request));
}

// Sleeps before the next attempt in short steps; false when the run was cancelled meanwhile.
asio::awaitable<bool> pause_before_retry(const FetchContext& context,
                                         std::chrono::milliseconds pause) {
  constexpr std::chrono::milliseconds kStep{100};
  while (pause.count() > 0 && !cancelled(context)) {
    co_await sleep_for(std::min(pause, kStep));
    pause -= kStep;
  }
  co_return !cancelled(context);
}

DownloadResult failed(DownloadFailure::Kind kind, const DownloadReport& report,
                      std::string message = {}) {
  return std::unexpected(DownloadFailure{kind, std::move(message), report});
}

}  // namespace

asio::awaitable<std::optional<DownloadResult>> download_file_with_retries(
    const DownloadJob& job, const FetchContext& context, bool recheck) {
  DownloadReport report{.path = job.path};
  if (recheck) {
    auto present = co_await run_blocking("download check", [&] { return file_in_place(job); });
    if (present) {
      if (context.progress) context.progress->advance_progress(job.size);
      report.verification = *present;
      co_return report;
    }
  }
  download_service_log().debug("Downloading {}", job.url);
  if (context.progress) context.progress->set_current_item(job.url);
  const RetryPolicy& policy = context.policy;
  for (std::uint16_t attempt = 1; attempt <= std::max<std::uint16_t>(policy.attempts, 1);
       ++attempt) {
    if (cancelled(context)) co_return std::nullopt;
    auto bytes = std::make_shared<AttemptBytes>();
    auto result = co_await run_attempt(job, context, bytes);
    std::chrono::milliseconds pause{0};
    if (result) {
      report.status = 200;
      report.verification =
          job.sha1.empty() ? VerificationStatus::Unverified : VerificationStatus::Ok;
      co_return report;
    }
    const net::http::DownloadFailure& why = result.error();
    switch (why.kind) {
      case HttpKind::Abandoned:
        if (context.progress) context.progress->rewind_progress(bytes->received);
        co_return std::nullopt;
      case HttpKind::Stalled:
        download_service_log().error("Stream error downloading {}: no data for {} ms", job.url,
                                     policy.stall_timeout.count());
        report.status = 500;
        pause = policy.transport_pause * attempt;
        break;
      case HttpKind::Setup: co_return failed(DownloadFailure::Kind::Setup, report, why.message);
      case HttpKind::Mismatch: {
        std::error_code ignored;
        fs::remove(job.path, ignored);
        download_service_log().error("Verification failed, deleted corrupted file: {}",
                                     job.path.string());
        report.status = 200;
        report.verification = VerificationStatus::Failed;
        if (context.progress) context.progress->rewind_progress(bytes->received);
        co_return failed(DownloadFailure::Kind::Verification, report);
      }
      case HttpKind::TooLarge:
        // Asking again would only write the same bytes again.
        download_service_log().error("Download of {} stopped: {}", job.url, why.message);
        report.status = 500;
        if (context.progress) context.progress->rewind_progress(bytes->received);
        co_return failed(DownloadFailure::Kind::Download, report);
      case HttpKind::Status:
        report.status = why.status;
        if (why.status >= 400 && why.status <= 499)
          co_return failed(DownloadFailure::Kind::Download, report);
        pause = policy.server_error_pause * attempt;
        break;
      case HttpKind::Transport:
        download_service_log().warn("Could not reach {}: {}", job.url, why.message);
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
    if (context.progress) context.progress->rewind_progress(bytes->received);
    if (attempt < policy.attempts && !co_await pause_before_retry(context, pause))
      co_return std::nullopt;
  }
  co_return failed(DownloadFailure::Kind::Download, report);
}

}  // namespace fernwick::net::download
