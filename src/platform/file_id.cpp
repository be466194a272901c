/*
 * Identifies a file by the device and inode numbers from stat(2), so hard links to it compare
 * equal.
 */
#include "platform/file_id.h"

#include <sys/stat.h>

namespace fernwick::platform {

std::optional<FileId> file_id(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace fernwick::platform
