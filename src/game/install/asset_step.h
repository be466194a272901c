#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/install/client_downloader_error.h"
#include "game/versions/library.h"
#include "net/download/download_job.h"

namespace fernwick::game::install {

/// The jobs of a version's assets: first the index file (assets/indexes/<id>.json), then one per
/// object (see asset_jobs.h). The index text comes from the kept file when it matches its
/// published SHA-1, else from its URL ("Asset index" requests; checked against the SHA-1), and is
/// kept before planning, so the index job finds it in place. Fails with UnknownError "missing
/// asset_index" without a reference, for an index id that is absolute or holds "..", and as
/// asset_object_jobs() does.
boost::asio::awaitable<
    std::expected<std::vector<net::download::DownloadJob>, ClientDownloaderError>>
asset_step(const std::filesystem::path& game_dir, const std::optional<versions::AssetIndex>& index);

}  // namespace fernwick::game::install
