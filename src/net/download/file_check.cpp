#include "net/download/file_check.h"

#include <optional>
#include <system_error>

#include "net/http/sha1.h"

namespace fernwick::net::download {
namespace fs = std::filesystem;

VerificationStatus verify_file_sha1(const fs::path& path, std::string_view expected) {
  const auto digest = net::http::sha1_of_file(path);
  return digest && net::http::digest_matches(*digest, expected) ? VerificationStatus::Ok
                                                                : VerificationStatus::Failed;
}

std::optional<VerificationStatus> file_in_place(const DownloadJob& job) {
  std::error_code ec;
  const fs::file_status status = fs::status(job.path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  const std::uintmax_t length = fs::file_size(job.path, ec);
  if (ec) return std::nullopt;
  if (job.size != 0 ? length != job.size : length == 0) return std::nullopt;
  if (job.sha1.empty()) return VerificationStatus::Unverified;
  if (verify_file_sha1(job.path, job.sha1) != VerificationStatus::Ok) return std::nullopt;
  return VerificationStatus::Ok;
}

}  // namespace fernwick::net::download
