#pragma once

#include <filesystem>

namespace fernwick::util::file {

/// The launcher's data directory (.fernwick) and the default game directory (.minecraft), side
/// by side in the user's base folder.
struct DataDirs {
  std::filesystem::path data_dir;
  std::filesystem::path game_dir;
};

/// Creates both directories with their parents and answers them unchanged. A directory that
/// cannot be created is logged ("Failed to create Fernwick directory {}: {}", "Failed to create
/// Minecraft directory {}: {}") and still answered: its readers report their own errors later.
DataDirs create_data_dirs(std::filesystem::path data_dir, std::filesystem::path game_dir);

/// The process-wide pair (`DATA_DIRS`), computed from the platform's base folder and created on
/// the first call from any thread; later calls answer the same paths without further work.
const DataDirs& data_dirs();

/// The background-media folder: "media" in the data directory. Nothing is created.
std::filesystem::path main_media_dir();

}  // namespace fernwick::util::file
