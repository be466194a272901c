#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/loaders/loader_version_file.h"

// Where a Forge or NeoForge installer is published and where it is kept: under the libraries
// folder at its repository path, so a second install finds it complete and fetches nothing.
namespace fernwick::game::loaders {

struct InstallerLocation {
  std::string url;
  std::filesystem::path relative_path;  ///< below the libraries folder
};

/// The version Forge is published under in its Maven repository: "<game>-<forge>", unless the
/// Forge version already begins so.
std::string forge_maven_version(std::string_view game_version, std::string_view forge_version);

/// Forge: net/minecraftforge/forge/<game>-<forge>/forge-<game>-<forge>-installer.jar; with the
/// old-format flag the <classifier>.zip of that version instead (no installer was published
/// then). A Forge version that already begins with "<game>-" is not prefixed again.
/// NeoForge: net/neoforged/neoforge/<v>/neoforge-<v>-installer.jar, but for 1.20.1, where
/// NeoForge still published as forge,
/// net/neoforged/forge/1.20.1-<v>/forge-1.20.1-<v>-installer.jar. A game or loader version that is
/// no plain name ("/", "\\", "..") fails.
std::expected<InstallerLocation, std::string> installer_location(
    ModloaderType kind, std::string_view maven_base, std::string_view game_version,
    std::string_view loader_version, bool old_format = false,
    std::string_view classifier = "universal");

/// Forge's universal jar of a Forge version up to 1.12.2, which carries the loader's version
/// file (version.json): net/minecraftforge/forge/<game>-<forge>/forge-<game>-<forge>-universal.jar.
std::expected<InstallerLocation, std::string> universal_jar_location(
    std::string_view maven_base, std::string_view game_version, std::string_view forge_version);

}  // namespace fernwick::game::loaders
