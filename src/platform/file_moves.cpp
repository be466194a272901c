/*
 * Helpers for moving files into place: a rename that refuses to overwrite, checks of whether two
 * places share a file system or allow hard links, and a flush to disk.
 */
#include "platform/file_moves.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/atomic_file.h"
#include "platform/platform_error.h"

namespace fernwick::platform {

void rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The kernel checks and renames in one step, so a target created at the last moment is not
  // replaced; an existing one makes the call fail.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    throw PlatformError(fmt::format("Failed to rename {} to {}: {}", from.string(), to.string(),
                                    std::strerror(errno)));
  }
}

bool can_hard_link_into(const std::filesystem::path& existing_file,
                        const std::filesystem::path& folder) {
  const auto probe = temporary_path_beside(folder / ".fernwick-link-probe");
  // Trying a real link also covers file systems that share a device but refuse links.
  if (::link(existing_file.c_str(), probe.c_str()) != 0) return false;
  ::unlink(probe.c_str());
  return true;
}

std::optional<std::uint64_t> device_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_dev);
}

bool sync_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace fernwick::platform
