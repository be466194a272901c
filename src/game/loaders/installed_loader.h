#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/loaders/forge_installer.h"
#include "game/loaders/library_file.h"
#include "game/versions/version_file.h"
#include "net/download/download_job.h"

// What a finished install of a mod loader left in a launch folder. Every installer writes the
// loader's version file last, once everything else is in place, so a version file that reads as
// the loader's marks a finished install. A launch then checks the files it names (by size and
// SHA-1 where given, as the game's own files are) and asks the network only for what is missing
// or damaged; an attempt that fails leaves that version file as it was.
namespace fernwick::game::loaders {

/// A loader's version file as a finished install left it.
struct InstalledVersionFile {
  std::filesystem::path path;
  std::string text;  ///< its bytes
  versions::MinecraftVersionManifest manifest;
};

/// What a launch finds of a finished install: its version file, and the files the loader needs
/// that are not in place (missing, or of another size or SHA-1).
struct InstalledLoader {
  InstalledVersionFile version;
  std::vector<std::filesystem::path> missing;
};

/// Blocking. versions/<id>/<id>.json below `launch_dir` when it reads as a version file whose id
/// is `id` and which inherits from `game_version`, as every loader's installer writes it. Nothing
/// when it is absent, cannot be read or reads otherwise (a file of another kind or another game
/// version): such a loader is installed anew.
std::optional<InstalledVersionFile> read_installed_version_file(
    const std::filesystem::path& launch_dir, std::string_view id, std::string_view game_version);

/// Blocking. Writes the version file back as it was when it is no longer so (an attempt removed
/// or rewrote it), through a temporary file renamed into place.
std::expected<void, std::string> restore_version_file(const InstalledVersionFile& file);

/// The jobs of library files below `libraries_dir`.
std::vector<net::download::DownloadJob> library_file_jobs(
    const std::vector<LibraryFile>& files, const std::filesystem::path& libraries_dir);

/// The libraries a version file names for this machine, where the launch looks for them, with
/// the sizes and SHA-1s the file gives (the plan of the game's own libraries).
std::vector<net::download::DownloadJob> version_library_jobs(
    const versions::MinecraftVersionManifest& manifest, const std::filesystem::path& libraries_dir);

/// Blocking. The files of `jobs` that are not in place (net::download::file_in_place).
std::vector<std::filesystem::path> files_not_in_place(
    const std::vector<net::download::DownloadJob>& jobs);

/// Blocking. The finished install of Forge or NeoForge `request` names (its installer path
/// aside), and what of it is not in place: the libraries of its version file; the outputs of the
/// client processors of `installer`, the installer kept below the libraries folder, when it is
/// there (without it they cannot be told); and with `jar_mod` the loader's own jar beside its
/// version file. Nothing without a version file a finished install left.
std::optional<InstalledLoader> find_installed_forge(
    const ForgeInstallRequest& request, const std::optional<std::filesystem::path>& installer,
    bool jar_mod);

/// The text of a launch that stops because files of an installed loader are missing and cannot
/// be had: "{id}: {file} is missing and needs the network to download: {cause}" (with several
/// files, the first three and how many more, "... are missing and need ..."); "missing or
/// damaged" when any of them is there, found of another size or SHA-1. Blocking (it looks at the
/// files). Files below `launch_dir` are named from there.
std::string missing_files_text(std::string_view id, const std::filesystem::path& launch_dir,
                               const std::vector<std::filesystem::path>& missing,
                               std::string_view cause);

}  // namespace fernwick::game::loaders
