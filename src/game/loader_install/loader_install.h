#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "game/install/client_downloader_error.h"
#include "game/versions/loader_version_lists.h"
#include "net/download/progress_reporter.h"
#include "net/http/http_client.h"

// The mod-loader installs the launch calls. Each first installs the plain game version into the
// launch folder, then the loader's version file and libraries; a failed install leaves no
// version file of the loader behind, so it never looks installed. Addresses come from the
// network settings.
namespace fernwick::game::loader_install {

using InstallResult = boost::asio::awaitable<std::expected<void, install::ClientDownloaderError>>;

/// Forge from its installer (processors on the java-runtime-gamma runtime), or from the old
/// installer's universal jar for release versions up to 1.12.2.
InstallResult install_forge(net::http::HttpClient client, std::string game_version,
                            std::string loader_version, std::filesystem::path launch_dir,
                            net::download::SharedReporter reporter);

/// NeoForge from its installer; its processors run on the game version's own runtime.
InstallResult install_neoforge(net::http::HttpClient client, std::string game_version,
                               std::string loader_version, std::filesystem::path launch_dir,
                               net::download::SharedReporter reporter);

/// Fabric and Quilt from their meta service's profile.
InstallResult install_fabric(net::http::HttpClient client, std::string game_version,
                             std::string loader_version, std::filesystem::path launch_dir,
                             net::download::SharedReporter reporter);
InstallResult install_quilt(net::http::HttpClient client, std::string game_version,
                            std::string loader_version, std::filesystem::path launch_dir,
                            net::download::SharedReporter reporter);

/// The chosen OptiFine build: with a mod loader as the jar in `game_dir`/mods, otherwise as a
/// library with its own version file in `launch_dir` (the launch wrapper it names downloaded
/// when the jar does not carry it).
InstallResult install_optifine(net::http::HttpClient client, versions::OptifineVersion choice,
                               bool has_mod_loader, std::filesystem::path launch_dir,
                               std::filesystem::path game_dir,
                               net::download::SharedReporter reporter);

}  // namespace fernwick::game::loader_install
