/*
 * Writes files so that an interrupted write does not pass for a finished one. atomic_write_file
 * fills a temporary file beside the destination and renames it into place, with TemporaryFile
 * cleaning up on every early exit; remove_stale_temporaries recognises leftovers by the name
 * pattern temporary_path_beside makes. write_new_files instead creates a whole set under the final
 * names and flushes it together. Errors are thrown through fail(), which needs errno read before
 * any cleanup call can change it.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/name_room.h"
#include "platform/platform_error.h"

namespace fernwick::platform {
namespace {

/// Closes the descriptor and removes the temporary file unless the write was committed.
class TemporaryFile {
 public:
  TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  /// Closes the descriptor, reporting a late write error as a failed close.
  bool close() {
    const int fd = fd_;
    // Forgotten before the close, so the destructor cannot close the same number again, even when
    // this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void commit() { committed_ = true; }

 private:
  std::filesystem::path path_;
  int fd_;
  bool committed_ = false;
};

[[noreturn]] void fail(const std::filesystem::path& target, int error) {
  throw PlatformError(fmt::format("Failed to write {}: {}", target.string(), std::strerror(error)));
}

// A write may take only part of the bytes: if 4 of 10 are accepted, the loop goes on with the
// other 6. On false, errno still holds the reason for the caller.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void sync_folder(const std::filesystem::path& folder) {
  // A bare file name such as "a.json" has an empty parent path, which stands for the current
  // folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse fsync on folders; the rename itself has already happened.
  ::fsync(fd);
  ::close(fd);
}

// The file a write of `target` replaces: the file a link names, so that the link the user
// made stays; the target itself when it is no link or a link that leads to no file.
std::filesystem::path written_file(const std::filesystem::path& target) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) return target;
  // Follows a chain of links to its end, so the temporary file is made in the real file's folder
  // and the rename stays within one file system.
  const auto resolved = std::filesystem::canonical(target, ec);
  if (ec || !std::filesystem::is_regular_file(resolved, ec)) return target;
  return resolved;
}

}  // namespace

std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Must equal the length of what the format below appends, and remove_stale_temporaries must
  // accept the same pattern; change all three together.
  constexpr std::size_t kAdded = 5 + 16;  // ".tmp-" and the random digits
  const std::string name = target.filename().string();
  return target.parent_path() /
         fmt::format("{}.tmp-{:016x}", name_leaving_room(name, kAdded), random());
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr std::size_t kDigits = 16;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::size_t mark = name.rfind(kMark);
    // For "a.json.tmp-0123456789abcdef" the mark is at 6 and the size is 6 + 5 + 16 = 27, so it
    // qualifies. A name that starts with the mark has no target name in front and is kept.
    if (mark == std::string::npos || mark == 0 || name.size() != mark + kMark.size() + kDigits) {
      continue;
    }
    const bool hex =
        name.find_first_not_of("0123456789abcdef", mark + kMark.size()) == std::string::npos;
    std::error_code ignored;
    if (hex && it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

void atomic_write_file(const std::filesystem::path& target, std::string_view bytes,
                       std::filesystem::perms mode, LinkedTarget linked, Durability durability) {
  const bool flush = durability == Durability::kSurvivesPowerLoss;
  const std::filesystem::path file_path =
      linked == LinkedTarget::kWriteThrough ? written_file(target) : target;
  int fd = -1;
  std::filesystem::path temp;
  // O_EXCL makes the open fail on a name already taken, so another writer's temporary file is
  // never reused; only that case draws a new name.
  do {
    temp = temporary_path_beside(file_path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) fail(target, errno);

  TemporaryFile file(temp, fd);
  // The order matters: data is flushed before the rename can expose it, and close is checked
  // because it may report a late write error. The first failing step skips the rest, leaving its
  // errno for fail().
  if (!write_all(file.fd(), bytes) || (flush && ::fsync(file.fd()) != 0) || !file.close()) {
    fail(target, errno);
  }
  if (::rename(file.path().c_str(), file_path.c_str()) != 0) fail(target, errno);
  // After the rename the temporary name no longer belongs to this write, so the destructor must
  // not unlink it.
  file.commit();
  if (flush) sync_folder(file_path.parent_path());
}

void write_new_files(std::span<const NewFile> files, std::filesystem::perms mode) {
  std::vector<int> descriptors;
  // With the room reserved, push_back cannot throw and lose a descriptor that was just opened.
  descriptors.reserve(files.size());
  const auto close_all = [&] {
    for (const int fd : descriptors) ::close(fd);
  };
  const auto fail_all = [&](const std::filesystem::path& path, int error) {
    close_all();
    fail(path, error);
  };
  for (const NewFile& file : files) {
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(mode));
    if (fd < 0) fail_all(file.path, errno);
    descriptors.push_back(fd);
    if (!write_all(fd, file.bytes)) fail_all(file.path, errno);
    // Only starts the write-back; the first flush below then commits the whole set.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  // A set, so files sharing a folder cause one folder flush: paths a/x, a/y and b/z give two.
  std::set<std::filesystem::path> folders;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::fdatasync(descriptors[i]) != 0) fail_all(files[i].path, errno);
    folders.insert(files[i].path.parent_path());
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int fd = descriptors[i];
    // Cleared first, so that if this close fails, close_all does not close a number another thread
    // may have been given meanwhile; closing -1 does nothing.
    descriptors[i] = -1;
    if (::close(fd) != 0) fail_all(files[i].path, errno);
  }
  for (const auto& folder : folders) sync_folder(folder);
}

}  // namespace fernwick::platform
