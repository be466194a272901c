#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "game/loaders/install_profile.h"

// The values a Forge or NeoForge installer's processors run with, and the argument texts they
// are put into: "{KEY}" names a value, "[group:artifact:version]" a library file, '...' is
// literal, "\" escapes the next character.
namespace fernwick::game::loaders {

/// Writes the installer entry named by a `data` value (without its leading "/") to a work folder
/// and gives the file's path, or why it could not.
using InstallerEntryExtractor =
    std::function<std::expected<std::filesystem::path, std::string>(std::string_view)>;

/// What one installation's processors see besides the profile's `data`.
struct ProcessorSetting {
  std::filesystem::path game_dir;       ///< ROOT
  std::filesystem::path libraries_dir;  ///< LIBRARY_DIR
  std::filesystem::path minecraft_jar;  ///< MINECRAFT_JAR: the game's client jar
  std::filesystem::path installer;      ///< INSTALLER
  std::string minecraft_version;        ///< MINECRAFT_VERSION
  std::string side = "client";          ///< SIDE
};

/// Every value by key: the built-in ones, then the profile's `data` for the side, resolved
/// ('literal' unquoted, [coordinate] as its file below the libraries folder, anything else an
/// installer entry extracted with `extract`).
std::expected<std::map<std::string, std::string>, std::string> resolve_processor_values(
    const InstallProfile& profile, const ProcessorSetting& setting,
    const InstallerEntryExtractor& extract);

/// One argument text with its values put in.
std::expected<std::string, std::string> substitute_argument(
    std::string_view argument, const std::map<std::string, std::string>& values,
    const std::filesystem::path& libraries_dir);

}  // namespace fernwick::game::loaders
