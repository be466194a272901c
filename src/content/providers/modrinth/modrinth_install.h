#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modification_provider.h"

namespace fernwick::content::providers::modrinth {

/// The `versions` operation: the chosen version of the project for the loader and game version
/// when its id (empty without one) is not the installed one.
boost::asio::awaitable<std::optional<AvailableVersion>> modrinth_available_version(
    std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
    std::string game_version);

/// The `install` operation: the chosen version for the game version and loader (all game
/// versions when none suits), its chosen file checked against its published digest, then the
/// required dependencies (see install_dependencies). A file of that name already in the
/// folder is the answer at once.
boost::asio::awaitable<InstalledFile> modrinth_install(InstallRequest request);

/// The `install_version` operation: the file of one version of the project, no dependency.
boost::asio::awaitable<InstalledFile> modrinth_install_version(InstallVersionRequest request);

}  // namespace fernwick::content::providers::modrinth
