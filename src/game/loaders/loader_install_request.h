#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "game/install/client_downloader_error.h"
#include "net/download/progress_reporter.h"
#include "net/http/http_client.h"

namespace fernwick::game::loaders {

/// One install of a mod loader into a launch folder: what every loader's installer entry takes.
struct LoaderInstallRequest {
  net::http::HttpClient client;
  std::string game_version;
  std::string loader_version;
  /// The folder that holds `versions` and `libraries`.
  std::filesystem::path launch_dir;
  net::download::SharedReporter reporter;  ///< may be null
  /// Tripped: the downloads stop and the install fails with "Download cancelled".
  std::optional<cancellation::CancelToken> cancel;
};

using InstallResult = boost::asio::awaitable<std::expected<void, install::ClientDownloaderError>>;

}  // namespace fernwick::game::loaders
