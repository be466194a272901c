#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/install/client_downloader_error.h"
#include "net/download/download_job.h"

namespace fernwick::game::install {

/// The asset resources host; tests reach a fake through the host map.
inline constexpr std::string_view kAssetsHost = "https://resources.download.minecraft.net";

/// "{host}/{first two characters}/{hash}".
std::string asset_object_url(std::string_view hash);

/// Where the objects of an index go: assets/virtual/pre-1.6 by asset name for the index
/// "pre-1.6" (exactly), assets/objects/<first two>/<hash> for every other index.
struct AssetLayout {
  std::filesystem::path objects_dir;
  bool by_name = false;
};

AssetLayout asset_layout(const std::filesystem::path& game_dir, std::string_view index_id);

/// One job per object of an asset index text, in ascending order of asset names. Objects without
/// a text "hash" or a non-negative 64-bit integer "size", and those whose hash (or name, laid out
/// by name) is absolute or holds "..", are passed over. Fails with UnknownError for text that is
/// not JSON (the reader's text), without an "objects" object ("missing asset objects") and for a
/// hash shorter than two characters.
std::expected<std::vector<net::download::DownloadJob>, ClientDownloaderError> asset_object_jobs(
    std::string_view index_text, const AssetLayout& layout);

}  // namespace fernwick::game::install
