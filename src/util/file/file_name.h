#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace fernwick::util::file {

/// A file name from the page that must not be used ("Invalid filename"), or a path that must
/// not reach the file system ("path contains a NUL byte").
class FileNameError : public Error {
 public:
  using Error::Error;
};

/// Every path that reaches the file system from outside (settings, command arguments, names
/// inside files) passes here: the system cuts a path at a NUL byte, so "<dir>\0/x" would act on
/// <dir>. Refused with "path contains a NUL byte".
std::filesystem::path checked_path(std::string_view text);

/// Refuses with "Invalid filename" a name that could leave or name its folder: one holding a
/// slash, a backslash, two dots in a row or a NUL byte, and the empty name and ".".
void validate_file_name(std::string_view name);

/// The folder joined with a name from the page, once validate_file_name let it pass (a name
/// that passes is one plain component, so the joined path always names a file in the folder).
std::filesystem::path file_in_folder(const std::filesystem::path& folder, std::string_view name);

}  // namespace fernwick::util::file
