#pragma once

#include <filesystem>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "installations/registry/installation_service.h"

namespace fernwick::content::modpacks {

/// The file in a pack installation's game folder while its install is under way.
inline constexpr std::string_view kInstallingMarkerName = ".fernwick-modpack-installing";

/// Marks the install into `game_dir` as under way in this run of the launcher. Throws on a
/// failed write: an install that could not be marked must not go on.
void mark_install_under_way(const std::filesystem::path& game_dir);

/// Marks the install into `game_dir` as finished.
void mark_install_finished(const std::filesystem::path& game_dir);

/// Removes the pack installations whose install a launcher that ended left under way (killed
/// half-way): their game folder holds the marker of another run. Logged, never thrown.
boost::asio::awaitable<void> remove_unfinished_installs(
    installations::registry::InstallationService* installations);

}  // namespace fernwick::content::modpacks
