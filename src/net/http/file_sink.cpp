#include "net/http/file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace fernwick::net::http::detail {
namespace fs = std::filesystem;

namespace {

using Kind = DownloadFailure::Kind;

fs::path temporary_beside(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return target.parent_path() /
         fmt::format(".{}.{:016x}.part", target.filename().string(), random());
}

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

FileSink::FileSink(DownloadRequest request)
    : target_(std::move(request.target)),
      temporary_(temporary_beside(target_)),
      expected_sha1_(std::move(request.expected_sha1)),
      size_limit_(request.size_limit),
      on_head_(std::move(request.on_head)),
      on_progress_(std::move(request.on_progress)),
      pipeline_([this](std::string_view bytes) { return write(bytes); },
                [this](std::string_view bytes) {
                  hash_.update(bytes);
                  return std::optional<std::string>();
                },
                [this] {
                  if (resume_) resume_();
                }) {}

FileSink::~FileSink() { discard(); }

// Each piece goes to the file as it is, without a buffer of its own: a short body in the pieces
// the transfer hands over, a long one in the pipeline's buffers.
std::optional<std::string> FileSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      return fmt::format("Failed to write {}: {}", temporary_.string(),
                         std::strerror(written < 0 ? errno : ENOSPC));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// Creates the temporary file exclusively (never someone else's file); the folders are made only
// when the first try finds them missing, so a file in an existing folder costs one call.
std::optional<std::string> FileSink::open() {
  if (!target_.has_parent_path())
    return fmt::format("invalid file path (no parent): {}", target_.string());
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  file_ = ::open(temporary_.c_str(), kFlags, 0666);
  if (file_ < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    std::error_code ec;
    fs::create_directories(target_.parent_path(), ec);
    if (ec)
      return fmt::format("Failed to create {}: {}", target_.parent_path().string(), ec.message());
    file_ = ::open(temporary_.c_str(), kFlags, 0666);
  }
  if (file_ < 0)
    return fmt::format("Failed to create {}: {}", temporary_.string(), std::strerror(errno));
  created_ = true;
  return std::nullopt;
}

std::optional<TransferFailure> FileSink::on_start() {
  if (created_ || setup_failure_) return std::nullopt;  // a redirect the client follows itself
  setup_failure_ = open();
  if (!setup_failure_) return std::nullopt;
  return TransferFailure{.kind = TransferFailure::Kind::Write, .message = *setup_failure_};
}

bool FileSink::on_head(const ResponseHead& head) {
  status_ = head.status;
  if (!is_success(head.status)) return false;
  if (head.content_length && *head.content_length > size_limit_) {
    too_large_ = true;
    return false;
  }
  pipeline_.expect(head.content_length);
  if (on_head_) on_head_(head);
  return true;
}

std::optional<TransferFailure> FileSink::on_body(std::string_view bytes) {
  if (bytes.size() > size_limit_ - written_) {
    too_large_ = true;
    return TransferFailure{.kind = TransferFailure::Kind::Read,
                           .message = fmt::format("the body passes {} bytes", size_limit_)};
  }
  if (auto failed = pipeline_.take(bytes))
    return TransferFailure{.kind = TransferFailure::Kind::Write, .message = std::move(*failed)};
  written_ += bytes.size();
  if (on_progress_) on_progress_(bytes.size());
  return std::nullopt;
}

void FileSink::on_end(bool complete) {
  if (!created_) return;
  if (complete && is_success(status_) && !too_large_) {
    outcome_ = finish();
    if (*outcome_) return;
  }
  discard();
}

// Closes the file; the error text when that fails.
std::optional<std::string> FileSink::close() {
  const int file = std::exchange(file_, -1);
  if (file < 0 || ::close(file) == 0) return std::nullopt;
  return fmt::format("Failed to write {}: {}", temporary_.string(), std::strerror(errno));
}

std::expected<DownloadResult, DownloadFailure> FileSink::finish() {
  if (auto error = pipeline_.drain())
    return std::unexpected(DownloadFailure{Kind::Write, status_, *error, written_});
  if (auto error = close())
    return std::unexpected(DownloadFailure{Kind::Write, status_, *error, written_});
  DownloadResult result{status_, written_, hash_.hex_digest()};
  if (!expected_sha1_.empty() && !digest_matches(result.sha1, expected_sha1_)) {
    return std::unexpected(
        DownloadFailure{Kind::Mismatch, result.status,
                        fmt::format("SHA-1 of {} is {}, expected {}", target_.string(), result.sha1,
                                    expected_sha1_),
                        result.size});
  }
  std::error_code ec;
  fs::rename(temporary_, target_, ec);
  if (ec) {
    return std::unexpected(DownloadFailure{
        Kind::Write, result.status,
        fmt::format("Failed to move {} into place: {}", target_.string(), ec.message()),
        result.size});
  }
  created_ = false;  // it is the target now
  return result;
}

void FileSink::discard() {
  pipeline_.abandon();
  close();
  if (!std::exchange(created_, false)) return;
  std::error_code ignored;
  fs::remove(temporary_, ignored);
}

}  // namespace fernwick::net::http::detail
