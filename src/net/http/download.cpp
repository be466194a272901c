#include "net/http/download.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include <fmt/format.h>

#include "core/runtime.h"
#include "net/http/sha1.h"
#include "net/http/status_text.h"

namespace fernwick::net::http {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

using Kind = DownloadFailure::Kind;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Writes the body to the open temporary file and hashes it on the way.
class FileSink final : public ResponseSink {
 public:
  FileSink(FilePtr file, fs::path path, const DownloadRequest& request)
      : file_(std::move(file)),
        path_(std::move(path)),
        size_limit_(request.size_limit),
        on_head_(request.on_head),
        on_progress_(request.on_progress) {}

  bool on_head(const ResponseHead& head) override {
    status_ = head.status;
    if (head.status < 200 || head.status > 299) return false;
    if (head.content_length && *head.content_length > size_limit_) {
      too_large_ = true;
      return false;
    }
    if (on_head_) on_head_(head);
    return true;
  }

  std::optional<TransferFailure> on_body(std::string_view bytes) override {
    if (bytes.size() > size_limit_ - written_) {
      too_large_ = true;
      return TransferFailure{.kind = TransferFailure::Kind::Read,
                             .message = fmt::format("the body passes {} bytes", size_limit_)};
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
      return TransferFailure{
          .kind = TransferFailure::Kind::Write,
          .message = fmt::format("Failed to write {}: {}", path_.string(), std::strerror(errno))};
    }
    hash_.update(bytes);
    written_ += bytes.size();
    if (on_progress_) on_progress_(bytes.size());
    return std::nullopt;
  }

  // Flushes and closes the file; the error text when that fails.
  std::optional<std::string> close() {
    std::FILE* file = file_.release();
    if (!file) return std::nullopt;
    const bool flushed = std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (flushed && closed) return std::nullopt;
    return fmt::format("Failed to write {}: {}", path_.string(),
                       std::strerror(flushed ? errno : error));
  }

  std::uint16_t status() const { return status_; }
  std::uint64_t written() const { return written_; }
  std::uint64_t size_limit() const { return size_limit_; }
  /// Whether the body was announced or found longer than the limit.
  bool too_large() const { return too_large_; }
  std::string digest() { return hash_.hex_digest(); }

 private:
  FilePtr file_;
  fs::path path_;
  std::uint64_t size_limit_;
  std::function<void(const ResponseHead&)> on_head_;
  std::function<void(std::uint64_t)> on_progress_;
  Sha1 hash_;
  std::uint16_t status_ = 0;
  std::uint64_t written_ = 0;
  bool too_large_ = false;
};

fs::path temporary_beside(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return target.parent_path() /
         fmt::format(".{}.{:016x}.part", target.filename().string(), random());
}

// Creates the folders and the temporary file (exclusively: never someone else's file).
std::expected<FilePtr, DownloadFailure> open_temporary(const fs::path& target,
                                                       const fs::path& temporary) {
  std::error_code ec;
  if (!target.has_parent_path()) {
    return std::unexpected(DownloadFailure{
        Kind::Setup, 0, fmt::format("invalid file path (no parent): {}", target.string())});
  }
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    return std::unexpected(DownloadFailure{
        Kind::Setup, 0,
        fmt::format("Failed to create {}: {}", target.parent_path().string(), ec.message())});
  }
  FilePtr file(std::fopen(temporary.c_str(), "wbx"));
  if (!file) {
    return std::unexpected(DownloadFailure{
        Kind::Setup, 0,
        fmt::format("Failed to create {}: {}", temporary.string(), std::strerror(errno))});
  }
  return file;
}

// Removes the temporary file unless the download was committed. A file already under the
// final name was not made by this download and stays as it was.
class Cleanup {
 public:
  explicit Cleanup(fs::path temporary) : temporary_(std::move(temporary)) {}
  ~Cleanup() {
    if (committed_) return;
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
  void commit() { committed_ = true; }

 private:
  fs::path temporary_;
  bool committed_ = false;
};

DownloadFailure failure_of(const TransferFailure& failure, std::uint64_t written) {
  switch (failure.kind) {
    case TransferFailure::Kind::Transport: return {Kind::Transport, 0, failure.message, written};
    case TransferFailure::Kind::Timeout:
      return {Kind::Timeout, failure.status, failure.message, written};
    case TransferFailure::Kind::Write:
      return {Kind::Write, failure.status, failure.message, written};
    case TransferFailure::Kind::Read: break;
  }
  return {Kind::Receive, failure.status, failure.message, written};
}

// Closes, checks and renames; runs on the blocking pool.
std::expected<DownloadResult, DownloadFailure> finish(FileSink& sink, const fs::path& temporary,
                                                      const DownloadRequest& request) {
  if (auto error = sink.close())
    return std::unexpected(DownloadFailure{Kind::Write, sink.status(), *error, sink.written()});
  DownloadResult result{sink.status(), sink.written(), sink.digest()};
  if (!request.expected_sha1.empty() && !digest_matches(result.sha1, request.expected_sha1)) {
    return std::unexpected(
        DownloadFailure{Kind::Mismatch, result.status,
                        fmt::format("SHA-1 of {} is {}, expected {}", request.target.string(),
                                    result.sha1, request.expected_sha1),
                        result.size});
  }
  std::error_code ec;
  fs::rename(temporary, request.target, ec);
  if (ec) {
    return std::unexpected(DownloadFailure{
        Kind::Write, result.status,
        fmt::format("Failed to move {} into place: {}", request.target.string(), ec.message()),
        result.size});
  }
  return result;
}

}  // namespace

std::uint64_t published_size_limit(std::uint64_t size) {
  constexpr std::uint64_t kLeastMargin = 1u << 20;
  const std::uint64_t margin = std::max(size / 4, kLeastMargin);
  return size > std::numeric_limits<std::uint64_t>::max() - margin
             ? std::numeric_limits<std::uint64_t>::max()
             : size + margin;
}

asio::awaitable<std::expected<DownloadResult, DownloadFailure>> download_to_file(
    const HttpClient& client, DownloadRequest request) {
  const fs::path temporary = temporary_beside(request.target);
  auto opened =
      co_await run_blocking("download", [&] { return open_temporary(request.target, temporary); });
  if (!opened) co_return std::unexpected(std::move(opened.error()));
  Cleanup cleanup(temporary);
  auto sink = std::make_shared<FileSink>(std::move(*opened), temporary, request);

  HttpRequest get{
      .method = "GET", .url = request.url, .headers = request.headers, .timeout = request.timeout};
  TransferResult result = co_await client.send(std::move(get), sink);
  if (sink->too_large()) {
    sink->close();
    co_return std::unexpected(DownloadFailure{
        Kind::TooLarge, sink->status(),
        fmt::format("the answer passes {} bytes", sink->size_limit()), sink->written()});
  }
  if (!result) {
    sink->close();
    co_return std::unexpected(failure_of(result.error(), sink->written()));
  }
  if (result->status < 200 || result->status > 299) {
    sink->close();
    co_return std::unexpected(
        DownloadFailure{Kind::Status, result->status, "HTTP " + status_text(result->status), 0});
  }
  auto finished =
      co_await run_blocking("download", [&] { return finish(*sink, temporary, request); });
  if (finished) cleanup.commit();
  co_return finished;
}

}  // namespace fernwick::net::http
