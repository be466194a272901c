#include "platform/file_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/platform_error.h"

namespace fernwick::platform {
namespace {

// Enough flushes in flight for the file system to batch them into one commit; more threads
// only wait on the same commit.
constexpr std::size_t kFlushThreads = 16;

std::string flush_failure(const std::filesystem::path& path, int error) {
  return fmt::format("Failed to flush {}: {}", path.string(), std::strerror(error));
}

// errno of a failed open or fdatasync, 0 when the file's bytes are on the disk.
int flush_one(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  int error = 0;
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    error = errno;
    break;
  }
  ::close(fd);
  return error;
}

}  // namespace

void start_write_back(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

void flush_files(std::span<const std::filesystem::path> files) {
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::optional<std::string> failure;
  const auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      if (const int error = flush_one(files[i]); error != 0) {
        std::lock_guard lock(mutex);
        if (!failure) failure = flush_failure(files[i], error);
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t threads = std::min(files.size(), kFlushThreads);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  if (failure) throw PlatformError(*failure);
}

void flush_folders(std::span<const std::filesystem::path> folders) {
  for (const auto& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw PlatformError(flush_failure(folder, errno));
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!flushed) throw PlatformError(flush_failure(folder, error));
  }
}

}  // namespace fernwick::platform
