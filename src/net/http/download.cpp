/*
 * Turns a DownloadRequest into a GET and a FileSink, and turns what both report at the end into
 * one DownloadResult or DownloadFailure. The request is split in two: get_of() moves out what the
 * transfer needs, then the sink takes the rest. download_to_file() awaits the client, while
 * LaneDownload leaves the sending to a lane; both end in outcome_of(), which must run only after
 * the transfer has ended.
 */
#include "net/http/download.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "net/http/file_sink.h"
#include "net/http/status_text.h"

namespace fernwick::net::http {
namespace asio = boost::asio;

namespace {

using Kind = DownloadFailure::Kind;

DownloadFailure failure_of(const TransferFailure& failure, std::uint64_t written) {
  switch (failure.kind) {
    case TransferFailure::Kind::Transport: return {Kind::Transport, 0, failure.message, written};
    case TransferFailure::Kind::Timeout:
      return {Kind::Timeout, failure.status, failure.message, written};
    case TransferFailure::Kind::Write:
      return {Kind::Write, failure.status, failure.message, written};
    case TransferFailure::Kind::Stalled:
      return {Kind::Stalled, failure.status, failure.message, written};
    case TransferFailure::Kind::Abandoned:
      return {Kind::Abandoned, failure.status, failure.message, written};
    case TransferFailure::Kind::Read: break;
  }
  // Only Read gets here: a body that broke off is reported as Receive.
  return {Kind::Receive, failure.status, failure.message, written};
}

HttpRequest get_of(DownloadRequest& request) {
  return HttpRequest{.method = "GET",
                     .url = std::move(request.url),
                     .headers = std::move(request.headers),
                     .timeout = request.timeout,
                     .stall_limit = request.stall_limit,
                     .abandoned = std::move(request.abandoned)};
}

std::expected<DownloadResult, DownloadFailure> outcome_of(detail::FileSink& sink,
                                                          const TransferResult& result) {
  // The sink's own findings come before the transfer's result: a failed setup also reaches the
  // transfer as a Write failure, and an oversized body as a Read failure, or as no failure when
  // the head announced the length.
  if (const auto& setup = sink.setup_failure())
    return std::unexpected(DownloadFailure{Kind::Setup, 0, *setup});
  if (sink.too_large()) {
    return std::unexpected(DownloadFailure{
        Kind::TooLarge, sink.status(), fmt::format("the answer passes {} bytes", sink.size_limit()),
        sink.written()});
  }
  if (!result) return std::unexpected(failure_of(result.error(), sink.written()));
  if (result->status < 200 || result->status > 299) {
    return std::unexpected(
        DownloadFailure{Kind::Status, result->status, "HTTP " + status_text(result->status), 0});
  }
  // Taking the outcome empties the sink, so a second call would fall through to the failure below.
  if (auto outcome = sink.take_outcome()) return std::move(*outcome);
  return std::unexpected(DownloadFailure{
      Kind::Write, result->status, "the download ended without its file", sink.written()});
}

}  // namespace

std::uint64_t published_size_limit(std::uint64_t size) {
  constexpr std::uint64_t kLeastMargin = 1u << 20;
  // The quarter outgrows 1 MiB above 4 MiB: 8 MiB gives a limit of 10 MiB, 1 MiB gives 2 MiB.
  const std::uint64_t margin = std::max(size / 4, kLeastMargin);
  // Compared before adding, so a huge size saturates instead of wrapping to a small limit.
  return size > std::numeric_limits<std::uint64_t>::max() - margin
             ? std::numeric_limits<std::uint64_t>::max()
             : size + margin;
}

asio::awaitable<std::expected<DownloadResult, DownloadFailure>> download_to_file(
    const HttpClient& client, DownloadRequest request) {
  HttpRequest get = get_of(request);
  auto sink = std::make_shared<detail::FileSink>(std::move(request));
  TransferResult result = co_await client.send(std::move(get), sink);
  co_return outcome_of(*sink, result);
}

// get_ is declared before sink_, so get_of() runs before the request is moved into the sink.
LaneDownload::LaneDownload(DownloadRequest request)
    : get_(get_of(request)), sink_(std::make_shared<detail::FileSink>(std::move(request))) {}

// The sink stays shared, since outcome() reads it later.
LaneRequest LaneDownload::take_request() { return {std::move(get_), sink_}; }

std::expected<DownloadResult, DownloadFailure> LaneDownload::outcome(
    const TransferResult& result) const {
  return outcome_of(*sink_, result);
}

}  // namespace fernwick::net::http
