#include "net/download/fetch_file.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>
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
using namespace boost::asio::experimental::awaitable_operators;
using HttpKind = net::http::DownloadFailure::Kind;

namespace {

spdlog::logger& logger() { return log::logger(kDownloadServiceLog); }

/// Why an attempt was abandoned from outside.
enum class Interrupt : std::uint8_t { Stalled, Cancelled };

/// Bytes seen by one attempt, written on the transfer thread and read by its watchdog.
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

// Watches one attempt from beside it: ends when the run is cancelled (looked at every tick) or
// when nothing arrived for the stall limit (waiting for the head counts as nothing arriving).
asio::awaitable<Interrupt> until_interrupted(const FetchContext& context,
                                             std::shared_ptr<AttemptBytes> bytes) {
  const auto limit = context.policy.stall_timeout;
  const auto tick =
      std::clamp(limit / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(100));
  std::uint64_t seen = bytes->received.load();
  auto last_change = std::chrono::steady_clock::now();
  for (;;) {
    co_await sleep_for(tick);
    if (cancelled(context)) co_return Interrupt::Cancelled;
    const std::uint64_t now_seen = bytes->received.load();
    const auto now = std::chrono::steady_clock::now();
    if (now_seen != seen) {
      seen = now_seen;
      last_change = now;
    } else if (now - last_change >= limit) {
      co_return Interrupt::Stalled;
    }
  }
}

using AttemptOutcome =
    std::variant<std::expected<net::http::DownloadResult, net::http::DownloadFailure>, Interrupt>;

asio::awaitable<AttemptOutcome> run_attempt(const DownloadJob& job, const FetchContext& context,
                                            std::shared_ptr<AttemptBytes> bytes) {
  net::http::DownloadRequest request{.url = job.url, .target = job.path, .expected_sha1 = job.sha1};
  const SharedReporter reporter = context.reporter;
  if (reporter && job.size == 0) {
    request.on_head = [reporter](const net::http::ResponseHead& head) {
      if (head.content_length) reporter->add_to_max_value(*head.content_length);
    };
  }
  request.on_progress = [reporter, bytes](std::uint64_t piece) {
    bytes->received += piece;
    if (reporter) reporter->advance_progress(piece);
  };
  auto transfer = net::http::download_to_file(context.client, std::move(request));
  auto watch = until_interrupted(context, bytes);
  auto raced = co_await (std::move(transfer) || std::move(watch));
  if (raced.index() == 0) co_return std::move(std::get<0>(raced));
  co_return std::get<1>(raced);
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
      if (context.reporter) context.reporter->advance_progress(job.size);
      report.verification = *present;
      co_return report;
    }
  }
  logger().debug("Downloading {}", job.url);
  if (context.reporter) context.reporter->set_current_item(job.url);
  const RetryPolicy& policy = context.policy;
  for (std::uint16_t attempt = 1; attempt <= std::max<std::uint16_t>(policy.attempts, 1);
       ++attempt) {
    if (cancelled(context)) co_return std::nullopt;
    auto bytes = std::make_shared<AttemptBytes>();
    AttemptOutcome outcome = co_await run_attempt(job, context, bytes);
    std::chrono::milliseconds pause{0};
    if (const auto* interrupt = std::get_if<Interrupt>(&outcome)) {
      if (*interrupt == Interrupt::Cancelled) {
        if (context.reporter) context.reporter->rewind_progress(bytes->received);
        co_return std::nullopt;
      }
      logger().error("Stream error downloading {}: no data for {} ms", job.url,
                     policy.stall_timeout.count());
      report.status = 500;
      pause = policy.transport_pause * attempt;
    } else if (auto& result = std::get<0>(outcome); result) {
      report.status = 200;
      report.verification =
          job.sha1.empty() ? VerificationStatus::Unverified : VerificationStatus::Ok;
      co_return report;
    } else {
      const net::http::DownloadFailure& why = result.error();
      switch (why.kind) {
        case HttpKind::Setup: co_return failed(DownloadFailure::Kind::Setup, report, why.message);
        case HttpKind::Mismatch: {
          std::error_code ignored;
          fs::remove(job.path, ignored);
          logger().error("Verification failed, deleted corrupted file: {}", job.path.string());
          report.status = 200;
          report.verification = VerificationStatus::Failed;
          if (context.reporter) context.reporter->rewind_progress(bytes->received);
          co_return failed(DownloadFailure::Kind::Verification, report);
        }
        case HttpKind::Status:
          report.status = why.status;
          if (why.status >= 400 && why.status <= 499)
            co_return failed(DownloadFailure::Kind::Download, report);
          pause = policy.server_error_pause * attempt;
          break;
        case HttpKind::Transport:
          logger().warn("Could not reach {}: {}", job.url, why.message);
          report.status = 400;
          pause = policy.transport_pause * attempt;
          break;
        case HttpKind::Write:
          logger().error("Failed to write to file");
          report.status = 500;
          pause = policy.transport_pause * attempt;
          break;
        case HttpKind::Receive:
        case HttpKind::Timeout:
          logger().error("Stream error downloading {}: {}", job.url, why.message);
          report.status = 500;
          pause = policy.transport_pause * attempt;
          break;
      }
    }
    if (context.reporter) context.reporter->rewind_progress(bytes->received);
    if (attempt < policy.attempts && !co_await pause_before_retry(context, pause))
      co_return std::nullopt;
  }
  co_return failed(DownloadFailure::Kind::Download, report);
}

}  // namespace fernwick::net::download
