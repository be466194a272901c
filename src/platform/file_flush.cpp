#include "platform/file_flush.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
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

// From this many paths on, a pass is committed by one syncfs where the file system allows it.
// Below it the few commits of their own cost less than waiting for what other programs have
// left to write on the same file system.
constexpr std::size_t kSyncAsOneFrom = 32;

#ifndef F2FS_SUPER_MAGIC
#define F2FS_SUPER_MAGIC 0xF2F52010
#endif

// File systems whose syncfs commits every name and every written block in one journal commit
// followed by one cache flush of the disk. A pass over many small files costs one such
// commit there instead of one per file (each fdatasync ends in a commit or a cache flush of its
// own, and those, not the bytes, are what the pass waits for). Elsewhere (network and FUSE file
// systems above all, whose syncfs may not reach the server) each file is flushed by itself.
bool commits_as_one(long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC: return true;
    default: return false;
  }
}

// The file systems a pass met, each with one of its paths to call syncfs on.
class FileSystems {
 public:
  explicit FileSystems(bool may_sync_as_one) : may_sync_as_one_(may_sync_as_one) {}

  // Whether `fd`'s file system is synced as one; remembers it for sync_all() if so.
  bool syncs_as_one(int fd, const std::filesystem::path& path) {
    if (!may_sync_as_one_) return false;
    struct stat facts {};
    if (::fstat(fd, &facts) != 0) return false;
    std::lock_guard lock(mutex_);
    auto known = devices_.find(facts.st_dev);
    if (known == devices_.end()) {
      struct statfs kind {};
      const bool as_one = ::fstatfs(fd, &kind) == 0 && commits_as_one(kind.f_type);
      known = devices_.emplace(facts.st_dev, Device{as_one, path}).first;
    }
    return known->second.as_one;
  }

  // syncfs on each file system synced as one; the path and errno of the first that failed.
  std::optional<std::pair<std::filesystem::path, int>> sync_all() const {
    std::optional<std::pair<std::filesystem::path, int>> failure;
    for (const auto& [device, facts] : devices_) {
      if (!facts.as_one) continue;
      const int fd = ::open(facts.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      const int error = fd < 0 || ::syncfs(fd) != 0 ? errno : 0;
      if (fd >= 0) ::close(fd);
      if (error != 0 && !failure) failure.emplace(facts.path, error);
    }
    return failure;
  }

 private:
  struct Device {
    bool as_one;
    std::filesystem::path path;
  };
  const bool may_sync_as_one_;
  std::mutex mutex_;
  std::map<dev_t, Device> devices_;
};

int error_of(int result) { return result == 0 ? 0 : errno; }

// errno of a failed open or flush, 0 once the file's bytes (or the folder's entries) are on the
// disk, or, on a file system synced as one, once the file's bytes are written and only the
// file system's commit is left.
int flush_one(const std::filesystem::path& path, bool folder, FileSystems& file_systems) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return errno;
  int error = 0;
  const bool as_one = file_systems.syncs_as_one(fd, path);
  do {
    if (as_one) {
      error = folder
                  ? 0
                  : error_of(::sync_file_range(fd, 0, 0,
                                               SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                   SYNC_FILE_RANGE_WAIT_AFTER));
    } else {
      error = error_of(folder ? ::fsync(fd) : ::fdatasync(fd));
      if (folder && error == EINVAL) error = 0;
    }
  } while (error == EINTR);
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
  const auto fail = [&](const std::filesystem::path& path, int error) {
    std::lock_guard lock(mutex);
    if (!failure)
      failure = fmt::format("Failed to flush {}: {}", path.string(), std::strerror(error));
  };
  FileSystems file_systems(count >= kSyncAsOneFrom);
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      const bool folder = i >= files.size();
      const auto& path = folder ? folders[i - files.size()] : files[i];
      if (const int error = flush_one(path, folder, file_systems); error != 0) fail(path, error);
    }
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t threads = std::min(count, kFlushThreads);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  if (const auto synced = file_systems.sync_all()) fail(synced->first, synced->second);
  if (failure) throw PlatformError(*failure);
}

}  // namespace fernwick::platform
