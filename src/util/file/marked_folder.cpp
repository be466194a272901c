/*
 * Makes temporary folders that can be recognised and cleaned up after a crash. A locked marker
 * file shows that a folder is in use, and because the system drops the lock when its process ends,
 * a marker that can be locked means a leftover. The constructor and destructor hold that lock for
 * the folder's whole life, and the sweep takes the same lock before it removes anything.
 */
#include "util/file/marked_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace fernwick::util::file {
namespace fs = std::filesystem;
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// lstat looks at the entry itself, not at what a link points to. A failed lookup counts as not
// owned, so the folder is left alone.
bool owned_by_this_user(const fs::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

// The marker, made under another name, locked and only then given its name: a folder whose
// marker is there is held from its first instant.
int make_locked_marker(const fs::path& folder, std::string_view marker) {
  const fs::path unnamed = folder / ".marker-being-made";
  const int fd = ::open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(last_error());
  // The lock belongs to the open file, not to its name, so it survives the rename.
  if (::flock(fd, LOCK_EX) != 0 || ::rename(unnamed.c_str(), (folder / marker).c_str()) != 0) {
    // Saved first, because close() may overwrite errno.
    const std::error_code failed = last_error();
    ::close(fd);
    throw std::system_error(failed);
  }
  return fd;
}

}  // namespace

MarkedFolder::MarkedFolder(const fs::path& parent, std::string_view prefix,
                           std::string_view marker) {
  constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kAlphabet[pick(random)];
    const fs::path folder = parent / name;
    std::error_code ec;
    // False without an error means that the directory already exists, so another name is tried; a
    // real error ends the attempts at once.
    if (!fs::create_directory(folder, ec)) {
      if (ec) throw std::system_error(ec);
      continue;  // taken: someone else's
    }
    try {
      lock_ = make_locked_marker(folder, marker);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the folder is
      // removed here.
      fs::remove_all(folder, ec);
      throw;
    }
    path_ = folder;
    return;
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists));
}

MarkedFolder::~MarkedFolder() {
  std::error_code ignored;
  // Removal comes before the close, so the folder stays locked against a sweep while it is being
  // emptied.
  fs::remove_all(path_, ignored);
  ::close(lock_);
}

std::vector<LeftoverRemoval> remove_marked_leftovers(const fs::path& parent,
                                                     std::string_view prefix,
                                                     std::string_view marker) {
  std::vector<LeftoverRemoval> removals;
  std::error_code ec;
  // An error while listing ends the loop, and the removals made so far are still returned.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& folder = it->path();
    std::error_code kind;
    if (!folder.filename().string().starts_with(prefix) || it->is_symlink(kind) ||
        !it->is_directory(kind) || !owned_by_this_user(folder))
      continue;
    const fs::path mark = folder / marker;
    if (!fs::is_regular_file(fs::symlink_status(mark, kind))) continue;
    // O_NOFOLLOW refuses a link put there since the check above. This is a separate open, so flock
    // also conflicts with a lock held by this same process.
    const int fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Held by the process working in it (this one or another).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    LeftoverRemoval removal{folder, {}};
    // The error is kept with its folder and the loop goes on to the next one.
    fs::remove_all(folder, removal.error);
    ::close(fd);
    removals.push_back(std::move(removal));
  }
  return removals;
}

}  // namespace fernwick::util::file
