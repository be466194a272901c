/*
 * Decides whether a text can serve as a version, reporting the first fault found.
 */
#include "util/file/version_id.h"

namespace fernwick::util::file {

std::optional<std::string> version_id_fault(std::string_view id) {
  if (id.find('\0') != std::string_view::npos) return "version contains a NUL byte";
  if (id.find_first_of("/\\") != std::string_view::npos) return "version contains a path separator";
  // Compares the whole id, so "1..2" passes.
  if (id == "." || id == "..") return "version is a dot segment";
  return std::nullopt;
}

bool is_version_id(std::string_view id) { return !version_id_fault(id); }

}  // namespace fernwick::util::file
