#pragma once

#include <filesystem>
#include <optional>

namespace fernwick::platform {

/// An exclusive lock on a file, held until the object goes (or the process ends, however it
/// ends). Processes that start together agree through it on which one goes first.
class FileLock {
 public:
  /// Takes the lock on `path` (the file is made when missing) without waiting; nothing when
  /// another process holds it or the file cannot be opened.
  static std::optional<FileLock> try_lock(const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace fernwick::platform
