#pragma once

#include <filesystem>
#include <string_view>

namespace fernwick::installations::registry {

/// A fresh name in `folder` for the files of an installation still being made (".copy-…").
std::filesystem::path new_copy_folder(const std::filesystem::path& folder);
/// A fresh name beside `game_dir` that takes it out of sight while it is removed
/// (".removing-…").
std::filesystem::path new_removal_folder(const std::filesystem::path& game_dir);

/// Whether `name` is that of a copy or removal folder (".copy-…", ".removing-…") that a
/// launcher run other than this one made: only such a folder is a leftover, since this run's
/// own are in use by the copy or removal that made them.
bool left_by_another_run(std::string_view name);

}  // namespace fernwick::installations::registry
