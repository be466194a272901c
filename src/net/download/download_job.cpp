/*
 * Picks the byte limit of a job and turns outcome records into text.
 */
#include "net/download/download_job.h"

#include <fmt/format.h>

#include "net/http/download.h"
#include "util/text/utf8.h"

namespace fernwick::net::download {

std::string_view verification_text(VerificationStatus status) {
  switch (status) {
    case VerificationStatus::Unverified: return "unverified";
    case VerificationStatus::Failed: return "FAILED";
    case VerificationStatus::Ok: return "Ok";
  }
  // Reached only by a value outside the enum.
  return "unverified";
}

std::uint64_t body_limit(const DownloadJob& job) {
  // An explicit limit wins even when it is below the job's size; with both at 0 the fixed cap
  // applies.
  if (job.max_bytes != 0) return job.max_bytes;
  return job.size != 0 ? net::http::published_size_limit(job.size) : net::http::kFileSizeCap;
}

std::string DownloadReport::text() const {
  return fmt::format("{}: (verification: {}) Status: {}\n", util::text::utf8_lossy(path.native()),
                     verification_text(verification), status);
}

std::string DownloadFailure::text() const {
  switch (kind) {
    case Kind::Setup: return fmt::format("Setup error: {}", message);
    case Kind::DownloadDefinition: return fmt::format("Download definition: {}", message);
    // The report's text ends with a line break, so the File, Download and Verification texts do
    // too; Setup and DownloadDefinition use the message alone and ignore the report.
    case Kind::File: return fmt::format("File creation failed: {}", report.text());
    case Kind::Download: return fmt::format("Download failed for {}", report.text());
    case Kind::Verification: return fmt::format("Verification failed for {}", report.text());
  }
  return message;
}

}  // namespace fernwick::net::download
