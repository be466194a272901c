#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

namespace fernwick::platform {

/// One file that remove_own_folder_files went to remove: `error` is empty when it went.
struct FileRemoval {
  std::filesystem::path path;
  std::error_code error;
};

/// Removes the regular files directly in `folder` whose names `chosen` picks, never anything a
/// link leads to: a `folder` that is itself a link is left alone, so is every link among its
/// entries, and each file is looked at and removed relative to the folder as it was opened, so a
/// folder swapped for a link meanwhile cannot lead the removal elsewhere. The folders above
/// `folder` are taken as they are. A folder that is missing or cannot be opened answers nothing;
/// otherwise every file it went to remove, in listing order.
std::vector<FileRemoval> remove_own_folder_files(
    const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& chosen);

}  // namespace fernwick::platform
