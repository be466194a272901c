#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "archive/archive_budget.h"
#include "cancellation/cancel_token.h"
#include "content/modpacks/pack_files.h"
#include "content/providers/store_download.h"
#include "serde/record.h"

namespace fernwick::content::modpacks {

/// A pack file left out because the pack gives no address to download it from.
struct SkippedPackFile {
  std::string name;
  std::string path;
  /// CurseForge: "CURSEFORGE_RESTRICTED:" and the project's page, where the player fetches it.
  std::optional<std::string> restricted;

  bool operator==(const SkippedPackFile&) const = default;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::SkippedPackFile> {
  using T = fernwick::content::modpacks::SkippedPackFile;
  static constexpr std::string_view name = "SkippedPackFile";
  static constexpr auto fields = std::tuple{field("name", &T::name), field("path", &T::path),
                                            field("restricted", &T::restricted)};
};

namespace fernwick::content::modpacks {

/// What the override files of one pack may inflate to: at most 1 GiB an entry and 4 GiB in all,
/// judged on their declared sizes before anything is fetched or written.
using OverrideLimits = archive::ArchiveBudget;

/// Where the files of one pack go and who hears of it.
struct PackDownload {
  std::filesystem::path archive;  ///< the pack archive, for its override folders
  std::vector<ResolvedPackFile> files;
  std::vector<std::string> override_folders;  ///< laid down in this order, later ones win
  std::filesystem::path game_dir;
  std::string progress_id;
  std::string installation_id;
  std::string name;
  cancellation::CancelToken cancel;
  OverrideLimits limits;
  std::size_t concurrency = 1;  ///< downloads at once, `content_download_concurrency()`
};

/// The paths the override folders write, relative to the game directory, checked before
/// anything is written: each must stay inside the game directory, and their declared sizes
/// within `limits` (entries, sizes, and the ratio to the archive's size). Blocking. Throws
/// ModpackError "Invalid path in modpack: {}", "The modpack's overrides are refused: {}" or the
/// archive's own text.
std::vector<std::filesystem::path> check_override_paths(const std::filesystem::path& archive,
                                                        const std::vector<std::string>& folders,
                                                        const OverrideLimits& limits = {});

/// Downloads every pack file to its path under the game directory through the content store,
/// `concurrency` at once, each checked against the pack's size and digest; a file already there
/// with the published bytes is kept (a pack mod the player disabled, `x.jar.disabled`, counts as
/// there and stays disabled), and a file without a download address is skipped. Each
/// file sends "installing_mods" progress as it starts (the count so far, its name) and as it
/// ends (the new count). The mods jars' origins go into the mods folder's content cache; then
/// the override folders are laid down, in order, through the store. The first failed file
/// stops the others, which leave nothing behind. Answers the skipped files. Throws ModpackError
/// "Failed to download modpack file {}: {}", "cancelled", "Failed to write modpack override
/// {}: {}" or the archive's text.
boost::asio::awaitable<std::vector<SkippedPackFile>> download_modpack_files(
    PackDownload download, providers::DownloadContext context);

/// Writes the entries below each override folder into the game directory through the store,
/// each held to its declared size. Blocking. Throws ModpackError.
void extract_pack_overrides(const std::filesystem::path& archive,
                            const std::vector<std::string>& folders,
                            const std::filesystem::path& game_dir, const OverrideLimits& limits,
                            const providers::DownloadContext& context);

}  // namespace fernwick::content::modpacks
