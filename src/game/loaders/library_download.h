#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "game/loaders/library_file.h"
#include "game/loaders/loader_profile.h"
#include "net/download/progress_reporter.h"
#include "net/http/http_client.h"

// The loaders' downloads through the download service, and the Fabric and Quilt installs on it.
namespace fernwick::game::loaders {

/// Brings `files` below `libraries_dir` through `client`, each checked against its SHA-1 when it
/// has one. Any file not in place fails with "{n} library file(s) failed to download or
/// verify" (each failure logged). A tripped `cancel` stops the transfers ("Download cancelled").
boost::asio::awaitable<std::expected<void, std::string>> download_library_files(
    net::http::HttpClient client, std::filesystem::path libraries_dir,
    std::vector<LibraryFile> files, net::download::SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel = std::nullopt);

/// install_profile_loader() on the network: the profile fetched with `client`, its libraries
/// downloaded with it, then the version file written.
boost::asio::awaitable<std::expected<std::filesystem::path, std::string>>
install_profile_loader_files(net::http::HttpClient client, ProfileInstallRequest request,
                             net::download::SharedReporter reporter);

}  // namespace fernwick::game::loaders
