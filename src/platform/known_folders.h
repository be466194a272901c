#pragma once

#include <filesystem>

namespace fernwick::platform {

/// The folder the launcher's own folders live in: $HOME, else the home folder of the user
/// database, else the temporary folder. Read afresh on every call, so tests can set HOME.
std::filesystem::path base_folder();

/// The launcher's data directory: base_folder()/.fernwick. Nothing is created.
std::filesystem::path data_dir();

/// The default game directory: base_folder()/.minecraft. Nothing is created.
std::filesystem::path default_game_dir();

/// The log folder: $XDG_STATE_HOME/Fernwick/logs, or ~/.local/state/Fernwick/logs when
/// XDG_STATE_HOME is unset or not absolute. Nothing is created.
std::filesystem::path log_dir();

/// The folder of files that belong to the login session rather than to the data folder (the
/// single-instance socket and lock): $XDG_RUNTIME_DIR/Fernwick, or data_dir()/runtime when
/// XDG_RUNTIME_DIR is unset or not absolute. Nothing is created.
std::filesystem::path session_runtime_dir();

}  // namespace fernwick::platform
