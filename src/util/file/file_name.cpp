/*
 * Checks texts from outside before they become paths, throwing FileNameError instead of repairing
 * them.
 */
#include "util/file/file_name.h"

namespace fernwick::util::file {

std::filesystem::path checked_path(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) throw FileNameError("path contains a NUL byte");
  return std::filesystem::path(text);
}

void validate_file_name(std::string_view name) {
  // The explicit length 3 keeps the NUL in the set, since a view of the bare literal would end
  // before it. The last test also refuses "a..b".
  const bool invalid = name.empty() || name == "." ||
                       name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
                       name.find("..") != std::string_view::npos;
  if (invalid) throw FileNameError("Invalid filename");
}

std::filesystem::path file_in_folder(const std::filesystem::path& folder, std::string_view name) {
  validate_file_name(name);
  return folder / std::filesystem::path(std::string(name));
}

}  // namespace fernwick::util::file
