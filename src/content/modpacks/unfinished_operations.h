#pragma once

#include <filesystem>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "content/modpacks/modpack_context.h"
#include "content/modpacks/modpack_update.h"

namespace fernwick::content::modpacks {

/// The file in a pack installation's game folder while its install is under way.
inline constexpr std::string_view kInstallingMarkerName = ".fernwick-modpack-installing";
/// The file in a pack installation's game folder while an update of it is under way.
inline constexpr std::string_view kUpdatingMarkerName = ".fernwick-modpack-updating";

/// Marks the install into `game_dir` as under way in this run of the launcher. Throws on a
/// failed write: an install that could not be marked must not go on.
void mark_install_under_way(const std::filesystem::path& game_dir);
/// Marks the install into `game_dir` as finished.
void mark_install_finished(const std::filesystem::path& game_dir);

/// Marks the update as under way in this run of the launcher, with what rolls it back. Throws
/// on a failed write.
void mark_update_under_way(const UpdateUnderWay& update);
/// Marks the update of `game_dir` as finished or rolled back.
void mark_update_finished(const std::filesystem::path& game_dir);

/// What a launcher that ended (killed half-way) left under way, as its marks in the game folders
/// of linked installations tell: an install's installation is removed, an update is rolled back
/// to its snapshot. Each under the installation's modpack lock; logged, never thrown. A marked
/// installation folder that no installation names (killed before its record was saved) goes.
boost::asio::awaitable<void> finish_cut_off_operations(ModpackContext context);

}  // namespace fernwick::content::modpacks
