#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modification_provider.h"

namespace fernwick::content::providers::curseforge {

/// The `versions` operation: the picked file for the loader and game version when its id is
/// not the installed one; nothing also when the request fails.
boost::asio::awaitable<std::optional<AvailableVersion>> curseforge_available_version(
    std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
    std::string game_version);

/// The `install` operation: the picked file for the game version and loader (any game version
/// when none suits), checked against its published SHA-1, then the required dependencies, each
/// picked for the same game version and loader with the same fallback. A file without a
/// download address fails with "CURSEFORGE_RESTRICTED:" and the project page. A file of that
/// name already in the folder is the answer at once.
boost::asio::awaitable<InstalledFile> curseforge_install(InstallRequest request);

/// The `install_version` operation: one file of the project, no dependency.
boost::asio::awaitable<InstalledFile> curseforge_install_version(InstallVersionRequest request);

}  // namespace fernwick::content::providers::curseforge
