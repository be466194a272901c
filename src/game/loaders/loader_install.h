#pragma once

#include <filesystem>
#include <optional>

#include "cancellation/cancel_token.h"
#include "game/loaders/loader_install_request.h"
#include "game/versions/loader_version_lists.h"
#include "net/download/progress_reporter.h"
#include "net/http/http_client.h"

// The mod-loader installs the launch calls (each is a row's installer entry in the loader
// table). Each first installs the plain game version into the launch folder, then the loader's
// version file and libraries; a failed install leaves no version file of the loader behind, so
// it never looks installed. A loader a finished install left (installed_loader.h) is taken as it
// is: its service is asked only for files that are missing or damaged, and an attempt that fails
// keeps its version file and names what is missing. Addresses come from the network settings.
namespace fernwick::game::loaders {

/// Forge from its installer (processors on the java-runtime-gamma runtime), or from the old
/// installer's universal jar for release versions up to 1.12.2.
InstallResult install_forge(LoaderInstallRequest request);

/// NeoForge from its installer; its processors run on the game version's own runtime.
InstallResult install_neoforge(LoaderInstallRequest request);

/// Fabric and Quilt from their meta service's profile.
InstallResult install_fabric(LoaderInstallRequest request);
InstallResult install_quilt(LoaderInstallRequest request);

/// The chosen OptiFine build: with a mod loader as the jar in `game_dir`/mods, otherwise as a
/// library with its own version file in `launch_dir` (the launch wrapper it names downloaded
/// when the jar does not carry it).
InstallResult fetch_and_install_optifine(
    net::http::HttpClient client, versions::OptifineVersion choice, bool has_mod_loader,
    std::filesystem::path launch_dir, std::filesystem::path game_dir,
    net::download::SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel = std::nullopt);

}  // namespace fernwick::game::loaders
