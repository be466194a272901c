#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/launch/launch_inputs.h"
#include "game/versions/loader_version_lists.h"
#include "platform/process.h"
#include "settings/loader_type.h"

// What a launch copies when it starts, so that nothing it reads changes under it: the
// installation, the account and the launcher settings; and the command it builds from them.
namespace fernwick::game::launch {

/// One extra component of an installation, laid over the version file.
struct LaunchComponent {
  std::string uid;
  std::optional<std::string> version;
  std::optional<std::string> meta_url;
};

/// The launch's own copy of what it reads of the installation.
struct LaunchInstallation {
  std::string id;
  std::string name;
  std::string version;
  std::filesystem::path game_dir;
  std::filesystem::path launch_dir;
  /// The installation's own JVM argument text; the launcher default applies when absent.
  std::optional<std::string> java_args;
  std::optional<std::string> start_command;
  std::optional<std::string> wrapper_command;
  std::optional<std::string> stop_command;
  /// A server to join, replacing the stored one for this launch only.
  std::optional<std::string> server;
  /// The mod loader and its version.
  std::optional<settings::ModloaderType> modloader_type;
  std::optional<std::string> modloader_version;
  /// The OptiFine build chosen for the installation.
  std::optional<versions::OptifineVersion> optifine;
  std::vector<LaunchComponent> components;
  /// The installation's own Java; set to the empty text, the runtime the version asks for.
  std::optional<std::string> java_path;
  /// The installation's own game settings; the launcher defaults apply when absent.
  std::optional<std::uint32_t> memory_mb;
  std::optional<WindowSize> window_size;
  std::optional<bool> fullscreen;
};

/// The launch's own copy of the account that started it.
struct LaunchAccount {
  std::string unique_id;
  std::string username;
  LaunchIdentity identity;
  /// A Microsoft account that needs a new sign-in.
  bool invalid_token = false;
};

enum class ProfilerKind { kJfr, kVisualVm };

/// The launcher settings a launch reads, copied when it starts.
struct LaunchSettingsCopy {
  std::string after_launch_behavior = "keep_open";
  std::optional<std::string> pre_launch_command;
  std::optional<std::string> wrapper_command;
  std::optional<std::string> post_exit_command;
  bool show_console_after_game_launching = false;
  bool show_console_after_game_crashing = false;
  bool close_console_after_game_exiting = false;
  /// The default game settings of the launcher.
  std::optional<std::uint32_t> memory_mb;
  std::optional<std::string> java_args;
  std::optional<std::string> java_path;
  std::optional<WindowSize> window_size;
  std::optional<bool> fullscreen;
  std::optional<std::string> connect_to_server;
};

/// The ready-to-start game command.
struct PreparedLaunch {
  platform::Command command;
  /// The Java executable and every argument: what `$INST_JAVA_ARGS` shows.
  std::vector<std::string> command_line;
  std::string java_path;
  /// Texts never to be shown in the log or on the page (access tokens).
  std::vector<std::string> secrets;
};

}  // namespace fernwick::game::launch
