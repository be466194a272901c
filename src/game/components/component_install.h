#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "game/install/client_downloader_error.h"
#include "net/download/progress_reporter.h"

namespace fernwick::game::components {

/// The component metadata service used when a component names none.
inline constexpr std::string_view kMetadataBase = "https://meta.prismlauncher.org/v1";

/// One extra component of an installation.
struct ComponentRequest {
  std::string uid;
  std::optional<std::string> version;   ///< none: the last version the service lists
  std::optional<std::string> meta_url;  ///< replaces kMetadataBase
  /// The installation's game folder: a manifest of its own there is used as it stands.
  std::filesystem::path game_dir;
};

/// Brings one component into `game_dir`: its metadata, the installation's own manifest when it
/// has one (versions::component_manifest_path), else cached as components/<uid>/component.json
/// (read from there while it exists, otherwise fetched from a 2xx answer only, normalised and
/// written in the pretty form), and its libraries under libraries/. A library that fails to
/// download or verify fails the call ("{n} file(s) failed to download or verify"); a component
/// without libraries succeeds.
boost::asio::awaitable<std::expected<void, install::ClientDownloaderError>> install_components(
    ComponentRequest component, net::download::SharedReporter reporter,
    std::filesystem::path game_dir);

}  // namespace fernwick::game::components
