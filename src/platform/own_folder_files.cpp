#include "platform/own_folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace fernwick::platform {

std::vector<FileRemoval> remove_own_folder_files(
    const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& chosen) {
  std::vector<FileRemoval> removals;
  // O_NOFOLLOW refuses a link as the folder's last component (ELOOP); the listing and every
  // removal below go through this one descriptor.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return removals;
  const int listing_fd = ::dup(fd);
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    if (listing_fd >= 0) ::close(listing_fd);
    ::close(fd);
    return removals;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !chosen(name)) continue;
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    // Swapped for a link since the look, the entry itself goes, never what it leads to.
    FileRemoval removal{folder / entry->d_name, {}};
    if (::unlinkat(fd, entry->d_name, 0) != 0) {
      if (errno == ENOENT) continue;
      removal.error = std::error_code(errno, std::generic_category());
    }
    removals.push_back(std::move(removal));
  }
  ::closedir(listing);
  ::close(fd);
  return removals;
}

}  // namespace fernwick::platform
