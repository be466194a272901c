/*
 * Reads and writes whole image files, turning platform failures into LibraryError. A path that
 * arrives as text is checked first, then read by the same function as a library path.
 */
#include "skins/library/chosen_files.h"

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "skins/library/library_error.h"
#include "skins/library/skin_index.h"
#include "util/file/file_name.h"

namespace fernwick::skins::library {

std::string read_chosen_file(std::string_view path) {
  return read_image_file(util::file::checked_path(path));
}

std::string read_image_file(const std::filesystem::path& path) {
  auto bytes = platform::read_file_bytes(path, kChosenFileLimit);
  // Reading reports failure through its result, while the atomic write throws, so each is
  // converted differently.
  if (!bytes) throw LibraryError(file_error_text(bytes.error()));
  return std::move(*bytes);
}

void write_image_file(const std::filesystem::path& path, std::string_view bytes) {
  try {
    platform::atomic_write_file(path, bytes);
  } catch (const Error& failure) {
    throw LibraryError(failure.what());
  }
}

}  // namespace fernwick::skins::library
