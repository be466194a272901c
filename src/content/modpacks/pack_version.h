#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "content/modpacks/pack_files.h"
#include "content/providers/store_download.h"
#include "installations/registry/installation_parts.h"
#include "serde/record.h"

namespace fernwick::content::modpacks {

/// One pack version as installed or staged.
struct ModpackMeta {
  std::string mc_version;
  std::optional<installations::registry::Modloader> modloader;
  std::string version_id;
  std::optional<std::string> version_number;

  bool operator==(const ModpackMeta&) const = default;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::ModpackMeta> {
  using T = fernwick::content::modpacks::ModpackMeta;
  static constexpr std::string_view name = "ModpackMeta";
  static constexpr auto fields =
      std::tuple{field("mc_version", &T::mc_version), field("modloader", &T::modloader),
                 field("version_id", &T::version_id), field("version_number", &T::version_number)};
};

namespace fernwick::content::modpacks {

/// Which pack version to fetch, where to, and who hears of it.
struct PackVersionRequest {
  std::string source;  ///< exactly "curseforge" selects CurseForge, anything else Modrinth
  std::string project_id;
  std::optional<std::string> version_id;  ///< none: the newest release, else the newest
  std::filesystem::path archive;          ///< where the pack archive is written
  std::string progress_id;
  std::string name;
  cancellation::CancelToken cancel;
};

/// Chooses the pack version at its source, downloads its archive ("downloading_pack" progress)
/// and reads the game version and loader out of it. A requested version is matched by its id
/// (or, for a Modrinth version without id, by its number); one that matches nothing fails with
/// "Version {} not found". Throws Error: the request's text, "No versions found for this
/// modpack", "No files found for this modpack", "No files found", "Modpack file has no download
/// URL", the download's text, the readers' texts, "Minecraft version not found in modpack
/// dependencies".
boost::asio::awaitable<ModpackMeta> resolve_modpack_version(PackVersionRequest request,
                                                            providers::DownloadContext context);

/// The pack's files and override folders from a downloaded archive (CurseForge files looked up
/// in batches). Throws ModpackError.
struct PackContents {
  std::vector<ResolvedPackFile> files;
  std::vector<std::string> override_folders;
};
boost::asio::awaitable<PackContents> resolve_modpack_files(std::string source,
                                                           std::filesystem::path archive);

}  // namespace fernwick::content::modpacks
