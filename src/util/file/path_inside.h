#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace fernwick::util::file {

/// `relative` (a text from a downloaded file) below `root`, or an error when it is absolute,
/// names a parent folder, a drive, holds a NUL byte or is empty: such a text must never reach
/// outside `root`. Both "/" and "\" separate folders.
std::expected<std::filesystem::path, std::string> path_inside(const std::filesystem::path& root,
                                                              std::string_view relative);

/// Whether `relative` stays below whatever folder it is joined to (the rule of path_inside).
bool stays_inside(std::string_view relative);

}  // namespace fernwick::util::file
