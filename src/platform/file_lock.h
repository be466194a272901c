#pragma once

#include <filesystem>
#include <optional>

namespace fernwick::platform {

/// An exclusive advisory lock on one file, held until the object goes. Another process (or
/// another FileLock in this one) cannot take the same file meanwhile.
class FileLock {
 public:
  /// Creates the file when missing and locks it without waiting; nothing when another holder has
  /// it. Throws PlatformError ("Failed to lock {path}: {reason}") when the file cannot be opened.
  static std::optional<FileLock> try_lock(const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace fernwick::platform
