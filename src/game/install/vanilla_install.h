#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/install/client_downloader_error.h"
#include "game/install/client_files.h"
#include "net/download/download_job.h"

namespace fernwick::game::install {

/// Installs a game version of the published version list (ids compared without regard to ASCII
/// case) into `game_dir`: keeps versions/<id>/<id>.json when it reads and matches the list's
/// SHA-1, otherwise fetches and stores it (see load_or_fetch_version_file); then
/// download_client_files(). Fails with UnknownError "repo not initialized", "Version not found",
/// "invalid version id: {id}" or the text of the failed fetch.
boost::asio::awaitable<
    std::expected<std::vector<net::download::DownloadResult>, ClientDownloaderError>>
install_vanilla_version(std::string version_id, std::filesystem::path game_dir,
                        InstallOptions options);

/// install_vanilla_version() for callers that need only whether it worked, not the downloads.
boost::asio::awaitable<std::expected<void, ClientDownloaderError>> install_vanilla_files(
    std::string version_id, std::filesystem::path game_dir, InstallOptions options);

}  // namespace fernwick::game::install
