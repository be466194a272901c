#pragma once

#include <string_view>

namespace fernwick::net::download {

// Module paths of the game downloader's log records; each is logged as "Fernwick::" and the path.

/// The download service: fetching, verifying and writing one file.
inline constexpr std::string_view kDownloadServiceLog = "game::downloader::service";
/// The progress events of a download run.
inline constexpr std::string_view kProgressReporterLog = "game::downloader::reporter";
/// The install of a game version: its files, its assets and its Java runtime.
inline constexpr std::string_view kClientDownloaderLog = "game::downloader::client_downloader";
/// The downloads of a version's components.
inline constexpr std::string_view kComponentDownloaderLog =
    "game::downloader::component_downloader";

}  // namespace fernwick::net::download
