#pragma once

#include <expected>
#include <filesystem>
#include <functional>

#include <boost/asio/awaitable.hpp>

#include "game/versions/version_sources.h"
#include "game/versions/versions_error.h"
#include "game/versions/versions_repository.h"
#include "startup_timing/startup_stage.h"

namespace fernwick::game::versions {

/// Records a start-up stage (the process timeline in the launcher, nothing in tests).
using StageMarker = std::function<void(startup_timing::StartupStage)>;

/// Fetches the six sources at once and builds the five lists. Every list that arrived is written
/// to its cache file in `lists_dir` (only when it changed); a list whose source failed comes from
/// its cache, else is empty. Only the game version list is indispensable: without it, fetched or
/// cached, this fails with "Minecraft version manifest is unavailable and not cached". A cache
/// file that cannot be written is a warning; the fetched list is used all the same. Never
/// publishes.
boost::asio::awaitable<std::expected<VersionsRepository, VersionsError>>
initialize_versions_repository(VersionSources sources, std::filesystem::path lists_dir,
                               StageMarker mark_stage);

}  // namespace fernwick::game::versions
