#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/loaders/library_file.h"
#include "game/loaders/loader_version_file.h"
#include "game/loaders/processor_run.h"

// Installs Forge or NeoForge from its installer jar without running the installer's own code:
// its install_profile.json and version file are read from the jar, the libraries it names are
// downloaded or taken from the jar, the client processors are run, and only then is the
// version file written. Old installers (install_profile.json with "install" and "versionInfo")
// carry the loader's universal jar and its version file instead.
namespace fernwick::game::loaders {

/// Access to the installer jar's entries.
struct InstallerArchive {
  /// An entry's content, or nothing when the jar has no such entry.
  std::function<std::expected<std::optional<std::string>, std::string>(std::string_view name)> read;
  /// Writes an entry to `target` (already checked to lie in its folder); false when there is no
  /// such entry.
  std::function<std::expected<bool, std::string>(std::string_view name, const std::filesystem::path& target)>
      extract;
};

struct ForgeInstallTools {
  InstallerArchive installer;
  /// Downloads and verifies the files; fails when one of them cannot be had.
  std::function<std::expected<void, std::string>(const std::vector<LibraryFile>&)> download_libraries;
  ProcessorRunner run;
  MainClassReader main_class;
  std::filesystem::path java;
  std::chrono::milliseconds processor_limit = std::chrono::minutes(10);
  /// The repository of old version files' libraries that name none.
  std::string default_library_repository = "https://libraries.minecraft.net";
};

struct ForgeInstallRequest {
  LoaderKind kind = LoaderKind::Forge;
  std::string game_version;
  std::string loader_version;
  std::filesystem::path game_dir;
  std::filesystem::path installer_path;
};

/// Installs the loader into `game_dir` and gives the path of its version file. Any failure
/// leaves no version file for the loader (an earlier one is removed first), so a broken install
/// never looks installed; the failure text names the step.
std::expected<std::filesystem::path, std::string> install_from_installer(const ForgeInstallRequest& request,
                                                                         const ForgeInstallTools& tools);

}  // namespace fernwick::game::loaders
