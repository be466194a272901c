#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "content/modpacks/pack_files.h"
#include "serde/record.h"

namespace fernwick::content::modpacks {

/// One pack mod as last installed.
struct LockedFile {
  std::string path;
  std::string name;
  std::optional<std::string> project_id;
  std::optional<std::string> version_id;

  bool operator==(const LockedFile&) const = default;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::LockedFile> {
  using T = fernwick::content::modpacks::LockedFile;
  static constexpr std::string_view name = "LockedFile";
  static constexpr auto fields =
      std::tuple{field("path", &T::path), field("name", &T::name),
                 field("project_id", &T::project_id), field("version_id", &T::version_id)};
};

namespace fernwick::content::modpacks {

/// The whole of `.fernwick-modpack.json`: the pack version and its mods as installed.
struct ModpackLock {
  std::string version_id;
  std::optional<std::string> version_number;
  std::vector<LockedFile> files;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::ModpackLock> {
  using T = fernwick::content::modpacks::ModpackLock;
  static constexpr std::string_view name = "ModpackLock";
  static constexpr auto fields =
      std::tuple{field("version_id", &T::version_id), field("version_number", &T::version_number),
                 field("files", &T::files).defaulted()};
};

namespace fernwick::content::modpacks {

/// The lock file's name in a game directory.
inline constexpr std::string_view kLockFileName = ".fernwick-modpack.json";

/// Writes `.fernwick-modpack.json` (pretty JSON, through a temporary file and a rename) listing
/// the pack files that are jars directly in "mods". A failure is logged ("Failed to write
/// modpack lockfile: {}") and fails nothing.
void write_modpack_lock(const std::filesystem::path& game_dir, const std::string& version_id,
                        const std::optional<std::string>& version_number,
                        const std::vector<ResolvedPackFile>& files);

/// The lock file of a game directory; none when it is missing, and none with a warning when it
/// cannot be read or parsed.
std::optional<ModpackLock> read_modpack_lock(const std::filesystem::path& game_dir);

}  // namespace fernwick::content::modpacks
