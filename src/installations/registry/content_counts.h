#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fernwick::installations::registry {

struct Installation;

/// Regular files (not folders, not links) directly in `folder` whose name ends with one of the
/// two suffixes (letter case counts). A folder that cannot be listed counts 0; an entry whose
/// details cannot be read is skipped.
std::uint64_t count_content_files(const std::filesystem::path& folder, std::string_view suffix,
                                  std::string_view disabled_suffix);

/// Folders (a link to a folder counts) directly in `folder`.
std::uint64_t count_world_folders(const std::filesystem::path& folder);

/// Fills the four counts of `installation` from its game directory `game_dir`.
void count_contents(Installation& installation, const std::filesystem::path& game_dir);

/// True when all four counts are 0, so the folders were never counted.
bool counts_unset(const Installation& installation);

}  // namespace fernwick::installations::registry
