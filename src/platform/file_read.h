#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace fernwick::platform {

/// The whole content of a regular file, or the system's error (no such file, no access, a
/// folder, ...); a device or a pipe is refused unread as an invalid argument.
std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

}  // namespace fernwick::platform
