#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "net/download/download_job.h"

namespace fernwick::net::download {

/// Hashes the file and compares the lower-case hex SHA-1 with `expected` byte
/// for byte (capitals never match). A file that cannot be read is Failed. Blocking.
VerificationStatus verify_file_sha1(const std::filesystem::path& path, std::string_view expected);

/// Whether the job's file is already in place, judged without the network: a regular file of the
/// job's size (any non-empty size when the job gives none) whose SHA-1 matches when the job names
/// one. A file of the right size with another digest is not in place, however it got there.
/// Blocking; answers the verification the check made (Ok when it compared a digest).
std::optional<VerificationStatus> file_in_place(const DownloadJob& job);

/// Which folders are there, each looked at once for a whole pre-check: a file whose folder is
/// missing is not in place without a look of its own, so a fresh install asks once per folder
/// instead of once per file. Safe to use from several threads.
class FolderPresence {
 public:
  /// Whether the folder that would hold `file` exists (as a folder, or a link to one).
  bool holds(const std::filesystem::path& file);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, bool> known_;
};

}  // namespace fernwick::net::download
