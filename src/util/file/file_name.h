#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace fernwick::util::file {

/// A file name from the page that must not be used: "Invalid filename" or
/// "Path traversal detected".
class FileNameError : public Error {
 public:
  using Error::Error;
};

/// Refuses with "Invalid filename" a name that could leave or name its folder: one holding a
/// slash, a backslash, two dots in a row or a NUL byte, and the empty name and ".".
void validate_file_name(std::string_view name);

/// Whether `path` lies strictly below `folder`, compared component by component after lexical
/// normalisation (the folder itself is not below itself).
bool lies_below(const std::filesystem::path& folder, const std::filesystem::path& path);

/// The folder joined with a checked name: validate_file_name first, then "Path traversal
/// detected" when the joined path does not lie below the folder.
std::filesystem::path file_in_folder(const std::filesystem::path& folder, std::string_view name);

}  // namespace fernwick::util::file
