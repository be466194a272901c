#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/install/library_jobs.h"
#include "game/loaders/install_profile.h"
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
  std::function<std::expected<bool, std::string>(std::string_view name,
                                                 const std::filesystem::path& target)>
      extract;
};

struct ForgeInstallTools {
  InstallerArchive installer;
  /// Downloads and verifies the files; fails when one of them cannot be had.
  std::function<std::expected<void, std::string>(const std::vector<LibraryFile>&)>
      download_libraries;
  ProcessorRunner run;
  MainClassReader main_class;
  std::filesystem::path java;
  std::chrono::milliseconds processor_limit = std::chrono::minutes(10);
  /// The repository of old version files' libraries that name none.
  std::string default_library_repository = std::string(install::kLibrariesHost);
};

struct ForgeInstallRequest {
  ModloaderType kind = ModloaderType::kForge;
  std::string game_version;
  std::string loader_version;
  std::filesystem::path game_dir;
  std::filesystem::path installer_path;
  /// An earlier version file of the id (one a finished install left) is not removed first.
  bool keep_version_file = false;
};

/// What the installer holds, read: the version file to write last, the processors to run
/// (none for old installers) and the library files to download first.
struct ForgeInstallPlan {
  std::string id;  ///< the version id the launch looks for
  std::string version_text;
  std::optional<InstallProfile> profile;
  std::vector<LibraryFile> downloads;
};

/// First step, blocking: removes an earlier version file of the id (unless the request keeps
/// it), reads the installer and places the libraries it carries itself (`maven/` entries, an old
/// installer's universal jar).
std::expected<ForgeInstallPlan, std::string> plan_installer_install(
    const ForgeInstallRequest& request, const InstallerArchive& installer,
    std::string_view default_repository);

/// The first step of the Forge versions up to 1.12.2 without their installer, blocking: the
/// universal jar (`request.installer_path`) carries the version file (version.json); Forge
/// itself is placed from it at its library path, the version file's other libraries are
/// listed for download (all but those marked clientreq false). Nothing when the jar carries no
/// version file. Removes an earlier version file of the id first, unless the request keeps it.
std::expected<std::optional<ForgeInstallPlan>, std::string> plan_universal_install(
    const ForgeInstallRequest& request, const InstallerArchive& universal,
    std::string_view default_repository);

/// Last step, blocking, once `plan.downloads` are in place: runs the client processors, then
/// writes the version file and gives its path.
std::expected<std::filesystem::path, std::string> finish_installer_install(
    const ForgeInstallRequest& request, const ForgeInstallTools& tools,
    const ForgeInstallPlan& plan);

/// Blocking. The outputs the installer's client processors promise that are not in place with
/// their SHA-1s: what a finished install left and a launch checks before it takes Forge as
/// installed. None when the installer has no current profile (old installers run no
/// processors) or when a promised output cannot be told from its profile's values.
std::vector<std::filesystem::path> processor_outputs_not_in_place(
    const ForgeInstallRequest& request, const InstallerArchive& installer);

/// The three steps with `tools.download_libraries` between them. Any failure leaves no version
/// file for the loader, so a broken install never looks installed; failures read "Installing
/// {id} failed: {reason}".
std::expected<std::filesystem::path, std::string> install_from_installer(
    const ForgeInstallRequest& request, const ForgeInstallTools& tools);

}  // namespace fernwick::game::loaders
