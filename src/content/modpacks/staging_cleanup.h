#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "installations/registry/installation_service.h"

namespace fernwick::content::modpacks {

/// How long a staging folder may stay unchanged before it counts as abandoned.
inline constexpr std::chrono::seconds kStagingMaxAge{86400};

/// Removes the staging folders below `staging_root` left unchanged for more than a day. Each
/// folder is removed under the modpack lock of its installation, after its age is checked
/// again, so a plan that staged it meanwhile keeps it. A folder that cannot be removed is
/// logged ("Failed to remove abandoned staging directory {}: {}") and the others go on.
boost::asio::awaitable<void> cleanup_abandoned_staging(
    std::filesystem::path staging_root, installations::registry::InstallationService* installations,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

/// The file that marks the folder a pack install downloads its archive into (".tmp" and six
/// letters and digits in the system's temporary folder).
inline constexpr std::string_view kPackDownloadMarker = ".fernwick-modpack-install";

/// Removes the pack download folders that installs killed half-way left in `temp_dir`: only
/// folders named ".tmp…" of this user that hold the marker file; nothing else is touched.
/// Blocking; what is removed or cannot be is logged.
void remove_killed_pack_downloads(const std::filesystem::path& temp_dir);

/// The start-up step: starts the cleanup of the launcher's staging folder and of the pack
/// downloads a killed launcher left, and the finish of the installs and updates it left under
/// way, in the background.
boost::asio::awaitable<void> start_staging_cleanup();

}  // namespace fernwick::content::modpacks
