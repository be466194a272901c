#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace fernwick::net::download {

/// One file to bring onto disk.
struct DownloadJob {
  std::string url;             ///< empty: nothing to fetch, the job counts as done
  std::filesystem::path path;  ///< the target; its folders are created when missing
  std::string sha1;            ///< 40 lower-case hex digits; empty: not checked
  std::uint64_t size = 0;      ///< 0: unknown
  /// Most bytes the body may bring; 0: the size with a margin, or when the size is unknown
  /// the cap of libraries, assets and installers (net::http::kFileSizeCap).
  std::uint64_t max_bytes = 0;
};

/// The most bytes a transfer of `job` may write before the file fails.
std::uint64_t body_limit(const DownloadJob& job);

/// Outcome of the SHA-1 comparison of one file.
enum class VerificationStatus : std::uint8_t { Unverified, Failed, Ok };

/// "unverified", "FAILED" or "Ok".
std::string_view verification_text(VerificationStatus status);

/// The outcome record of one file.
struct DownloadReport {
  std::filesystem::path path;
  /// 200 when the file is in place; otherwise the status of the last failed attempt: an HTTP
  /// status, 400 when no request could be sent, 500 when the body broke off, stalled or could
  /// not be written.
  std::uint16_t status = 200;
  VerificationStatus verification = VerificationStatus::Unverified;

  /// "{path}: (verification: {text}) Status: {status}\n".
  [[nodiscard]] std::string text() const;
};

/// Why one file is not in place.
struct DownloadFailure {
  enum class Kind : std::uint8_t {
    Setup,               ///< "Setup error: {message}": the target's folder could not be prepared
    DownloadDefinition,  ///< "Download definition: {message}": a job list that produced nothing
    File,                ///< "File creation failed: {report}"
    Download,            ///< "Download failed for {report}": no attempt succeeded
    Verification,        ///< "Verification failed for {report}": the bytes do not match the SHA-1
  };
  Kind kind = Kind::Download;
  std::string message;  ///< Setup and DownloadDefinition
  DownloadReport report;

  /// The user text of the failure, as the comments of Kind show.
  [[nodiscard]] std::string text() const;
};

/// One entry of a run's result list: the file is in place, or why it is not.
using DownloadResult = std::expected<DownloadReport, DownloadFailure>;

}  // namespace fernwick::net::download
