#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace fernwick::import::legacy {

/// How a settings file names its default game folder when it names none itself.
enum class DefaultGameDir {
  kBesideFile,      ///< the file's folder joined with "game"
  kTwoLevelsUp,     ///< the folder above the file's folder, joined with "game"
  kNamedMinecraft,  ///< any folder named "minecraft" or ".minecraft"
};

struct SettingsFile {
  std::filesystem::path path;
  DefaultGameDir rule = DefaultGameDir::kBesideFile;
};

/// Whether versions share one game folder, have one per family or one each; kUnknown when no
/// settings file governs the root.
enum class GameDirSeparation { kNone, kFamily, kVersion, kUnknown };

/// What one settings file says of the game folder.
struct GameDirSettings {
  std::optional<std::filesystem::path> game_dir;  ///< "minecraft.gamedir" when not blank
  GameDirSeparation separation = GameDirSeparation::kNone;
};

/// The launcher folder of a base folder: base/.tlauncher/legacy/Minecraft.
std::filesystem::path launcher_folder(const std::filesystem::path& base);

/// The settings files of a launcher folder: the one "tl.args" names after "--settings" (relative
/// to the folder), launcher/tlauncher.cfg, tl.properties.
std::vector<SettingsFile> settings_files_in(const std::filesystem::path& launcher_dir);

/// Every base folder's settings files, then its .tlauncher/legacy.properties and
/// tlauncher/legacy.properties.
std::vector<SettingsFile> global_settings_files(const std::vector<std::filesystem::path>& bases);

/// The file's game-folder settings; nothing when it cannot be read as UTF-8 text.
std::optional<GameDirSettings> read_game_dir_settings(const std::filesystem::path& path);

/// The separation of the first settings file that governs `root`, else kUnknown.
GameDirSeparation game_dir_separation(const std::filesystem::path& root,
                                      const std::vector<std::filesystem::path>& bases);

}  // namespace fernwick::import::legacy
