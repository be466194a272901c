#include "net/http/file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/name_room.h"

namespace fernwick::net::http::detail {
namespace fs = std::filesystem;

namespace {

using Kind = DownloadFailure::Kind;

fs::path temporary_beside(const fs::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr std::size_t kAdded = 2 + 16 + 5;  // the dots, the random digits, ".part"
  const std::string name = target.filename().string();
  return target.parent_path() /
         fmt::format(".{}.{:016x}.part", platform::name_leaving_room(name, kAdded), random());
}

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// An unnamed file in the target's folder, where the file system has them: it gets its name only
// once it is whole and checked, and a process killed before that leaves nothing behind.
int open_unnamed(const fs::path& folder) {
  // The name is given through /proc: linking the descriptor itself takes a privilege.
  static const bool can_name_later = ::access("/proc/self/fd", X_OK) == 0;
  if (!can_name_later) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
}

bool lacks_unnamed_files(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the open unnamed file `file` the name `path`; false with errno when that fails.
bool name_unnamed(int file, const fs::path& path) {
  const std::string descriptor = fmt::format("/proc/self/fd/{}", file);
  return ::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

FileSink::FileSink(DownloadRequest request)
    : target_(std::move(request.target)),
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
      return fmt::format("Failed to write {}: {}", written_path().string(),
                         std::strerror(written < 0 ? errno : ENOSPC));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// The file is unnamed where the file system allows, or else created exclusively under a
// temporary name (never someone else's file); the folders are made only when the first try
// finds them missing, so a file in an existing folder costs one call.
std::optional<std::string> FileSink::open() {
  if (!target_.has_parent_path())
    return fmt::format("invalid file path (no parent): {}", target_.string());
  const auto try_open = [this] {
    file_ = open_unnamed(target_.parent_path());
    unnamed_ = file_ >= 0;
    if (file_ >= 0 || !lacks_unnamed_files(errno)) return;
    temporary_ = temporary_beside(target_);
    file_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  };
  try_open();
  if (file_ < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    std::error_code ec;
    fs::create_directories(target_.parent_path(), ec);
    if (ec)
      return fmt::format("Failed to create {}: {}", target_.parent_path().string(), ec.message());
    try_open();
  }
  if (file_ < 0)
    return fmt::format("Failed to create {}: {}", written_path().string(), std::strerror(errno));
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
  return fmt::format("Failed to write {}: {}", written_path().string(), std::strerror(errno));
}

// Gives the unnamed file its name: the target's own when there is none yet, or else a
// temporary one that finish() renames over it. errno when that fails.
bool FileSink::name_file() {
  if (name_unnamed(file_, target_)) {
    unnamed_ = false;
    return true;
  }
  if (errno != EEXIST) return false;
  temporary_ = temporary_beside(target_);
  if (!name_unnamed(file_, temporary_)) {
    temporary_.clear();  // nothing of this sink's has that name
    return false;
  }
  unnamed_ = false;
  return true;
}

std::expected<DownloadResult, DownloadFailure> FileSink::finish() {
  if (auto error = pipeline_.drain())
    return std::unexpected(DownloadFailure{Kind::Write, status_, *error, written_});
  DownloadResult result{status_, written_, hash_.hex_digest()};
  if (!expected_sha1_.empty() && !digest_matches(result.sha1, expected_sha1_)) {
    return std::unexpected(
        DownloadFailure{Kind::Mismatch, result.status,
                        fmt::format("SHA-1 of {} is {}, expected {}", target_.string(), result.sha1,
                                    expected_sha1_),
                        result.size});
  }
  const auto not_in_place = [&](const std::string& why) {
    return std::unexpected(DownloadFailure{
        Kind::Write, result.status,
        fmt::format("Failed to move {} into place: {}", target_.string(), why), result.size});
  };
  // An unnamed file is named while it is open; a named one has no other name than the
  // temporary one until the rename below.
  if (unnamed_ && !name_file()) return not_in_place(std::strerror(errno));
  if (auto error = close())
    return std::unexpected(DownloadFailure{Kind::Write, status_, *error, written_});
  if (temporary_.empty()) {  // named as the target itself
    created_ = false;
    return result;
  }
  std::error_code ec;
  fs::rename(temporary_, target_, ec);
  if (ec) return not_in_place(ec.message());
  created_ = false;  // it is the target now
  return result;
}

// The file's name until it is in place: the temporary one, or the target's for an unnamed file.
const fs::path& FileSink::written_path() const {
  return temporary_.empty() ? target_ : temporary_;
}

void FileSink::discard() {
  pipeline_.abandon();
  const bool named_as_target = created_ && !unnamed_ && temporary_.empty();
  close();
  if (!std::exchange(created_, false)) return;
  std::error_code ignored;
  // A file named as the target that failed to close was never whole.
  if (named_as_target) fs::remove(target_, ignored);
  else if (!temporary_.empty()) fs::remove(temporary_, ignored);
}

}  // namespace fernwick::net::http::detail
