/*
 * Copies, measures and removes folder trees. copy_tree() calls itself for each folder entry and
 * hands regular files to copy_one_file(), adding up the bytes on the way back. Copying reports
 * failures as StoreError, while measuring and removing carry on without reporting them.
 */
#include "store/tree_files.h"

#include <fmt/format.h>

#include "store/store_error.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

std::uint64_t copy_one_file(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  // The result is not checked: if the parent could not be made, copy_file() fails next and its
  // error is the one thrown.
  fs::create_directories(destination.parent_path(), ec);
  fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    throw StoreError(fmt::format("Failed to copy {} to {}: {}", source.string(),
                                 destination.string(), ec.message()));
  }
  // Blobs are read-only; their copies belong to the user and must stay writable.
  fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add, ec);
  const auto size = fs::file_size(destination, ec);
  // The copy has already succeeded here, so an unreadable size lowers the total instead of failing
  // the copy.
  return ec ? 0 : size;
}

}  // namespace

std::uint64_t copy_tree(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  // symlink_status() looks at the link itself, so a link is neither file nor folder below and adds
  // 0.
  const auto status = fs::symlink_status(source, ec);
  if (ec) throw StoreError(fmt::format("Failed to read {}: {}", source.string(), ec.message()));
  if (fs::is_regular_file(status)) return copy_one_file(source, destination);
  if (!fs::is_directory(status)) return 0;
  // Made before the entries are read, so an empty folder is copied too.
  fs::create_directories(destination, ec);
  if (ec) {
    throw StoreError(fmt::format("Failed to create {}: {}", destination.string(), ec.message()));
  }
  std::uint64_t bytes = 0;
  fs::directory_iterator it(source, ec), end;
  if (ec) throw StoreError(fmt::format("Failed to read {}: {}", source.string(), ec.message()));
  for (; it != end; it.increment(ec)) {
    if (ec) throw StoreError(fmt::format("Failed to read {}: {}", source.string(), ec.message()));
    // A folder with a 3-byte file and a sub-folder holding 5 bytes answers 8.
    bytes += copy_tree(it->path(), destination / it->path().filename());
  }
  return bytes;
}

// A link to a file counts with its target's size, but linked folders are not entered. An error in
// the walk itself ends it with the sum so far.
std::uint64_t dir_size(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (it->is_regular_file(entry_ec)) {
      const auto size = it->file_size(entry_ec);
      if (!entry_ec) bytes += size;
    }
  }
  return bytes;
}

// A link to a folder is judged as a link, so only the link is removed and its target stays.
void remove_path_quietly(const fs::path& path) {
  std::error_code ec;
  // Read-only blob links inside must not stop the removal of a folder: permissions belong
  // to the file, the folder's own write permission is what removal needs.
  if (fs::is_directory(fs::symlink_status(path, ec))) {
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
}

}  // namespace fernwick::store
