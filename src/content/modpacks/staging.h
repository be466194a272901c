#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "content/modpacks/pack_version.h"
#include "serde/record.h"

namespace fernwick::content::modpacks {

/// The whole of `staged.json`: the pack version staged beside it.
struct StagedPack {
  ModpackMeta meta;
  std::string archive;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::StagedPack> {
  using T = fernwick::content::modpacks::StagedPack;
  static constexpr std::string_view name = "StagedPack";
  static constexpr auto fields = std::tuple{field("meta", &T::meta), field("archive", &T::archive)};
};

namespace fernwick::content::modpacks {

inline constexpr std::string_view kStagedArchive = "modpack.archive";

/// The installation's staging folder below `staging_root` (named by its folder key).
std::filesystem::path staging_dir(const std::filesystem::path& staging_root,
                                  std::string_view installation_id);

/// Writes `staged.json` (through a temporary file and a rename) naming the staged version. A
/// failure is logged ("Failed to stage modpack archive: {}").
void write_staged_pack(const std::filesystem::path& staging, const ModpackMeta& meta);

/// The staged version and its archive when `staged.json` names exactly this version and the
/// archive is a file; otherwise nothing.
std::optional<std::pair<ModpackMeta, std::filesystem::path>> load_staged_pack(
    const std::filesystem::path& staging, const std::string& version_id);

}  // namespace fernwick::content::modpacks
