#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "content/modpacks/modpack_lock.h"
#include "content/modpacks/pack_files.h"
#include "installations/content/cache_views.h"
#include "serde/record.h"

namespace fernwick::content::modpacks {

/// The pack mods an installation has now.
struct PackState {
  std::vector<LockedFile> files;
  bool inferred = false;  ///< no readable lock file: read from the mods folder's cache
};

/// The lock file's mods, or without a readable one the cached jars of the mods folder.
PackState read_modpack_state(const std::filesystem::path& game_dir);

/// The last segment of a path (after the last "/" or "\").
std::string last_segment(std::string_view path);

/// One mod in an update plan.
struct ModpackFileChange {
  std::string name;
  std::string filename;
  std::optional<std::string> from_version;
  std::optional<std::string> to_version;
  std::optional<std::string> from_label;

  bool operator==(const ModpackFileChange&) const = default;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::ModpackFileChange> {
  using T = fernwick::content::modpacks::ModpackFileChange;
  static constexpr std::string_view name = "ModpackFileChange";
  static constexpr auto fields =
      std::tuple{field("name", &T::name), field("filename", &T::filename),
                 field("from_version", &T::from_version), field("to_version", &T::to_version),
                 field("from_label", &T::from_label)};
};

namespace fernwick::content::modpacks {

/// What an update adds, changes and removes among the mods.
struct FileDiff {
  std::vector<ModpackFileChange> added;
  std::vector<ModpackFileChange> updated;
  std::vector<ModpackFileChange> removed;
};

/// Compares the current mods with the target pack's mods by project id (else file name).
FileDiff plan_file_diff(const std::vector<LockedFile>& current,
                        const std::vector<ResolvedPackFile>& target,
                        const installations::content::ModCacheView& cache);

/// "id:{project}" when the project id is not empty, else "file:{name}".
std::string mod_key(const std::optional<std::string>& project_id, std::string_view file_name);

}  // namespace fernwick::content::modpacks
