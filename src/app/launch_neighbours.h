#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/launch/steps/launch_hooks.h"
#include "game/session/fast_start.h"
#include "settings/common_config.h"

// What the launches of the running launcher reach: one implementation of each of their
// interfaces, alive until the process ends.
namespace fernwick::app {

/// The settings, the shell's windows (once connected), the presence.
game::launch::steps::LaunchHost& launch_host();
/// The accounts list, the product account's game session and the agent that carries it.
game::launch::steps::LaunchAccounts& launch_accounts();
/// The installations' registry and files, the snapshots' pending rollbacks, VisualVM (its
/// archive checked against `visualvm_sha256`, given at the first call).
game::launch::steps::LaunchInstalls& launch_installs(std::string visualvm_sha256);
/// The version lists and the loaders installed in the default game directory.
game::session::FastStartLists& fast_start_lists();

/// The launch copies of a window size and of a memory setting (none for 0 or less).
std::optional<game::launch::WindowSize> launch_window_size_of(
    const std::optional<settings::WindowSize>& size);
std::optional<std::uint32_t> launch_memory_of(const std::optional<std::int32_t>& xms);

}  // namespace fernwick::app
