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
  // One look at the file: its size is an error for anything but a regular file (a folder, a
  // link to nothing, a device), so no separate check of its kind is needed.
  std::error_code ec;
  const std::uintmax_t length = fs::file_size(job.path, ec);
  if (ec) return std::nullopt;
  if (job.size != 0 ? length != job.size : length == 0) return std::nullopt;
  if (job.sha1.empty()) return VerificationStatus::Unverified;
  if (verify_file_sha1(job.path, job.sha1) != VerificationStatus::Ok) return std::nullopt;
  return VerificationStatus::Ok;
}

bool FolderPresence::holds(const fs::path& file) {
  const std::string& text = file.native();
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return true;  // the working folder
  std::string folder = text.substr(0, slash == 0 ? 1 : slash);
  {
    std::lock_guard lock(mutex_);
    if (const auto it = known_.find(folder); it != known_.end()) return it->second;
  }
  std::error_code ec;
  const bool present = fs::is_directory(folder, ec);
  std::lock_guard lock(mutex_);
  known_.emplace(std::move(folder), present);
  return present;
}

}  // namespace fernwick::net::download
