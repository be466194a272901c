#pragma once

#include <filesystem>
#include <string_view>

namespace fernwick::game::versions {

/// The manifest of component `uid` kept in `folder`: folder/components/<uid>/component.json.
std::filesystem::path component_manifest_in(const std::filesystem::path& folder,
                                            std::string_view uid);

/// The manifest the launch uses for component `uid` of one installation: its own, kept in its
/// game folder (an imported instance's, written for it alone), when that file exists; otherwise
/// the one below the launch folder, which installations sharing that folder share (fetched
/// metadata, cached there).
std::filesystem::path component_manifest_path(const std::filesystem::path& launch_dir,
                                              const std::filesystem::path& game_dir,
                                              std::string_view uid);

}  // namespace fernwick::game::versions
