#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http/body_pipeline.h"
#include "net/http/download.h"
#include "net/http/sha1.h"
#include "net/http/transfer.h"

namespace fernwick::net::http::detail {

/// The sink of one download: when the request is sent it opens a file in the target's folder
/// (creating the folders when they are missing), unnamed where the file system has such files
/// and under a temporary name where not; the body goes through a BodyPipeline, which writes and
/// hashes a long one beside the transfer thread and a short one in place; when the transfer
/// ends whole with a 2xx answer it waits for both, checks the digest and puts the file in place
/// on the transfer thread: an unnamed file is given the target's name, or a temporary one that
/// is renamed over a file already there. Whatever does not end in place is removed, at the
/// latest when the sink goes; a file already under the final name is never touched otherwise.
class FileSink final : public ResponseSink {
 public:
  explicit FileSink(DownloadRequest request);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  std::optional<TransferFailure> on_start() override;
  bool on_head(const ResponseHead& head) override;
  std::optional<TransferFailure> on_body(std::string_view bytes) override;
  void on_end(bool complete) override;
  bool ready_for_body() override { return pipeline_.ready(); }
  void on_resumable(std::function<void()> resume) override { resume_ = std::move(resume); }

  /// Why the temporary file could not be made (the request was then not sent).
  [[nodiscard]] const std::optional<std::string>& setup_failure() const { return setup_failure_; }
  /// Whether the body was announced or found longer than the request's size limit.
  [[nodiscard]] bool too_large() const { return too_large_; }
  [[nodiscard]] std::uint64_t size_limit() const { return size_limit_; }
  [[nodiscard]] std::uint16_t status() const { return status_; }
  [[nodiscard]] std::uint64_t written() const { return written_; }
  /// The file in place, or why not, once a whole 2xx answer ended; nothing before.
  std::optional<std::expected<DownloadResult, DownloadFailure>> take_outcome() {
    return std::exchange(outcome_, std::nullopt);
  }

 private:
  std::optional<std::string> open();
  std::optional<std::string> write(std::string_view bytes);
  std::optional<std::string> close();
  bool name_file();
  std::expected<DownloadResult, DownloadFailure> finish();
  [[nodiscard]] const std::filesystem::path& written_path() const;
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;  ///< empty while the file is unnamed or named as the target
  std::string expected_sha1_;
  std::uint64_t size_limit_;
  std::function<void(const ResponseHead&)> on_head_;
  std::function<void(std::uint64_t)> on_progress_;

  int file_ = -1;
  bool created_ = false;  ///< the file is open or not yet in place, and is this sink's
  bool unnamed_ = false;  ///< the file has no name yet
  Sha1 hash_;
  std::uint16_t status_ = 0;
  std::uint64_t written_ = 0;
  bool too_large_ = false;
  std::optional<std::string> setup_failure_;
  std::optional<std::expected<DownloadResult, DownloadFailure>> outcome_;
  std::function<void()> resume_;
  BodyPipeline pipeline_;  ///< last: its stages use the file and the hash above
};

}  // namespace fernwick::net::http::detail
