/*
 * Holds an exclusive flock for as long as one descriptor stays open. try_lock opens and locks the
 * file, and the resulting object owns the descriptor, with -1 meaning none.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "platform/platform_error.h"

namespace fernwick::platform {

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path) {
  // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
  // after this object is gone.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw PlatformError(fmt::format("Failed to lock {}: {}", path.string(), std::strerror(errno)));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw PlatformError(fmt::format("Failed to lock {}: {}", path.string(), std::strerror(error)));
  }
  return FileLock(fd);
}

// The source is left with -1, so its destructor does not release the lock.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

}  // namespace fernwick::platform
