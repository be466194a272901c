/*
 * Bridges ZIP bytes held in memory to the extraction, which works on a file. extract_zip_to_dir()
 * spills the bytes into a temporary file, checks that this worked and runs extract_archive() on
 * its path; the file is removed when the function returns, on success or error. The extraction
 * report is dropped, so callers do not learn which entries were refused.
 */
#include "archive/extract_zip_to_dir.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "archive/extract_archive.h"

namespace fernwick::archive {
namespace fs = std::filesystem;

namespace {

// The bytes in a file of their own in the system's temporary folder, removed when it goes: the
// ZIP reader seeks in a file.
class SpilledArchive {
 public:
  explicit SpilledArchive(std::string_view bytes) {
    std::string pattern = (fs::temp_directory_path() / ".fernwick-zip-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      error_ = fmt::format("Failed to write {}: {}", pattern, std::strerror(errno));
      return;
    }
    // mkstemp() has put the real name into pattern. Setting path_ before writing lets the
    // destructor remove a half-written file; after a failed mkstemp() it stays empty and nothing
    // is removed.
    path_ = pattern;
    while (!bytes.empty()) {
      const auto written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = fmt::format("Failed to write {}: {}", pattern, std::strerror(errno));
        break;
      }
      // write() may take fewer bytes than asked, so the loop goes on with the rest.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0 && error_.empty())
      error_ = fmt::format("Failed to write {}: {}", pattern, std::strerror(errno));
  }
  ~SpilledArchive() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove(path_, ignored);
  }
  SpilledArchive(const SpilledArchive&) = delete;
  SpilledArchive& operator=(const SpilledArchive&) = delete;

  [[nodiscard]] const fs::path& path() const { return path_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  fs::path path_;
  std::string error_;
};

}  // namespace

std::expected<void, ArchiveError> extract_zip_to_dir(std::string_view zip_bytes,
                                                     const fs::path& target) {
  const SpilledArchive archive(zip_bytes);
  if (!archive.error().empty()) return std::unexpected(ArchiveError(archive.error()));
  auto extracted = extract_archive(archive.path(), target);
  if (!extracted) return std::unexpected(std::move(extracted.error()));
  return {};
}

}  // namespace fernwick::archive
