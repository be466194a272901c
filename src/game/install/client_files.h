#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "game/install/client_downloader_error.h"
#include "game/versions/version_file.h"
#include "net/download/download_job.h"
#include "net/download/progress_reporter.h"

namespace fernwick::game::install {

/// What an install runs with besides the version.
struct InstallOptions {
  net::download::SharedReporter reporter;  ///< may be null
  std::optional<cancellation::CancelToken>
      cancel;  ///< tripped: the download stops, "Download cancelled"
};

/// Brings every file of a decoded version file into the game folder in one download run: the
/// client jar (versions/<id>/<id>.jar), the logging configuration (assets/log_configs/<file id>),
/// the asset index and objects, and the libraries with the natives of this machine, which are
/// then unpacked under versions/<id>/natives/<classifier>. Answers one result per job, all of
/// them successes; otherwise fails with UnknownError "{n} file(s) failed to download or verify"
/// (each failure logged), after the natives that did arrive were unpacked.
boost::asio::awaitable<
    std::expected<std::vector<net::download::DownloadResult>, ClientDownloaderError>>
download_client_files(const std::filesystem::path& game_dir,
                      const versions::MinecraftVersionManifest& manifest, InstallOptions options);

}  // namespace fernwick::game::install
