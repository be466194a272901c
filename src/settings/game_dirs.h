#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fernwick::settings {

struct CommonConfiguration;
struct MinecraftSettings;

// The folders derived from the settings. Callers hold the settings lock while they call these;
// nothing is created or checked on disk. A configured path that is empty counts as unset, so no
// folder work ever runs relative to the working directory; one holding a NUL byte is refused
// with util::file::FileNameError.

/// `icons_path`, else <data dir>/icons.
std::filesystem::path icons_dir(const MinecraftSettings& settings);
/// `default_game_path`, else the ".minecraft" folder beside the data directory.
std::filesystem::path default_game_dir(const MinecraftSettings& settings);
/// `default_installations_path`, else <data dir>/installations.
std::filesystem::path default_installations_dir(const MinecraftSettings& settings);

/// Why the configured folders cannot be saved: a path holding a NUL byte, or a relative one
/// (it would act on the working directory); a Java path, Java arguments, a launch command
/// (`pre_launch_command`, `wrapper_command`, `post_exit_command`) or the server the game joins
/// (`connect_to_server`) holding a NUL byte. Nothing when all are usable or unset.
std::optional<std::string> configured_path_error(const MinecraftSettings& settings);

/// Leaves out of settings loaded from common.json the server the game joins
/// (`connect_to_server`) when it holds a NUL byte, as a hand or another program may have
/// written it: the start would fail on it, and the game starts without. Answers why it was left
/// out ("text contains a NUL byte"), or nothing when it stays. The other values stay as loaded,
/// and the start refuses what it cannot run.
std::optional<std::string> leave_out_unusable_server(MinecraftSettings& settings);

std::filesystem::path icons_dir(const CommonConfiguration& config);
std::filesystem::path default_game_dir(const CommonConfiguration& config);
std::filesystem::path default_installations_dir(const CommonConfiguration& config);

}  // namespace fernwick::settings
