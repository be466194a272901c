#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace fernwick::platform {

/// The whole content of a regular file, or the system's error (no such file, no access, a
/// folder, ...); a device or a pipe is refused unread as an invalid argument, and a file of
/// more than `limit` bytes as too large (EFBIG), without reading more than the limit.
std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path,
                                                            std::uint64_t limit = UINT64_MAX);

/// Whether anything is at `path`, a link (even one that leads nowhere) included.
bool is_there(const std::filesystem::path& path);

/// Whether something other than a regular file is at `path` (a folder, a device, a pipe):
/// opening it as a file would fail, wait for a writer or never reach an end.
bool is_there_but_not_a_file(const std::filesystem::path& path);

}  // namespace fernwick::platform
