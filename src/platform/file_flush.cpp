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

// errno of a failed open or flush, 0 once the file's bytes (or the folder's entries) are on the
// disk.
int flush_one(const std::filesystem::path& path, bool folder) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return errno;
  int error = 0;
  while ((folder ? ::fsync(fd) : ::fdatasync(fd)) != 0) {
    if (errno == EINTR) continue;
    if (!folder || errno != EINVAL) error = errno;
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

void flush_files(std::span<const std::filesystem::path> files,
                 std::span<const std::filesystem::path> folders) {
  const std::size_t count = files.size() + folders.size();
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::optional<std::string> failure;
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      const bool folder = i >= files.size();
      const auto& path = folder ? folders[i - files.size()] : files[i];
      if (const int error = flush_one(path, folder); error != 0) {
        std::lock_guard lock(mutex);
        if (!failure)
          failure = fmt::format("Failed to flush {}: {}", path.string(), std::strerror(error));
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t threads = std::min(count, kFlushThreads);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  if (failure) throw PlatformError(*failure);
}

}  // namespace fernwick::platform
