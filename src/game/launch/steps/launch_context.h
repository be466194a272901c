#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/launch/game_error.h"
#include "game/launch/game_states.h"
#include "game/launch/launch_inputs.h"
#include "game/launch/steps/pending_rollback.h"
#include "game/process/crash_report.h"
#include "game/process/game_process.h"
#include "game/versions/loader_version_lists.h"
#include "platform/process.h"

namespace fernwick::game::launch::steps {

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
  /// The mod loader's type name ("Forge", "NeoForge", "Fabric", "Quilt") and version.
  std::optional<std::string> modloader_type;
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

struct LaunchContext;

/// How the stop command reaches a launch: before the game runs it ends the launch at the next
/// step; once the game runs it asks the game to close.
class LaunchControl {
 public:
  /// Stops the launch; answers whether a game was asked to close.
  bool request_stop();
  bool stop_requested() const;
  /// Hands the started game over; a stop that came first is passed on to it at once.
  void attach(std::shared_ptr<process::GameProcess> game);

 private:
  mutable std::mutex mutex_;
  bool stop_requested_ = false;
  std::shared_ptr<process::GameProcess> game_;
};

/// What a launch needs of its neighbours; filled by the wiring, by fakes in tests. Every member
/// but install_game and build_command may be empty.
struct LaunchServices {
  /// Makes the installation's game folder with its content folders and files (blocking); the
  /// error is the system's text.
  std::function<std::expected<void, std::string>(const LaunchInstallation&)>
      create_installation_files;
  /// Installs and verifies the game files, mod loader, components and OptiFine.
  std::function<boost::asio::awaitable<std::expected<void, GameError>>(LaunchContext&)>
      install_game;
  /// Builds the game command from the installed files.
  std::function<boost::asio::awaitable<std::expected<PreparedLaunch, GameError>>(LaunchContext&)>
      build_command;
  /// Sends an event to the page.
  std::function<void(std::string_view event, std::string payload_json)> emit;
  /// Shows (true) or hides (false) the main window.
  std::function<void(bool visible)> show_main_window;
  /// Opens (true) or closes (false) the console window for the installation (id, name).
  std::function<void(bool open, const std::string& id, const std::string& name)> console_window;
  /// The game session and agent of the launching account (empty: an account of our own service
  /// starts offline).
  std::function<boost::asio::awaitable<std::expected<AuthChoice, GameError>>(const LaunchAccount&)>
      choose_auth;
  /// Makes VisualVM ready (its program, or the text why not) and opens it on a game's pid.
  std::function<boost::asio::awaitable<std::expected<std::string, std::string>>()> ensure_visualvm;
  std::function<std::expected<void, std::string>(const std::string& program, int pid)>
      launch_visualvm;
  /// A world of the game was opened to the local network.
  std::function<void(const std::string& id, std::uint16_t port)> on_lan_world;
  /// The pending modpack rollbacks, settled when a game ends.
  PendingRollbacks rollbacks;
  /// The game has been started / has ended (co-op).
  std::function<void(const std::string& id)> on_game_started;
  std::function<void(const std::string& id)> on_game_exited;
  /// A line of the game's output (as `game:log` sends it) and an error the page is told (as
  /// `game:error` sends it), with the installation and the launch they belong to; the events
  /// name neither.
  std::function<void(const std::string& id, std::uint64_t launch, const std::string& line)>
      on_game_output;
  std::function<void(const std::string& id, const std::string& text)> on_game_error;
};

/// One launch, from the start command to the game's end; the steps read and fill it.
struct LaunchContext {
  LaunchInstallation installation;
  LaunchAccount account;
  std::optional<ProfilerKind> profiler;
  LaunchSettingsCopy settings;

  GameStates& states;
  std::uint64_t launch_number = 0;
  const LaunchServices& services;
  std::shared_ptr<LaunchControl> control = std::make_shared<LaunchControl>();

  /// The game session stage's outcome, before the command is built.
  std::optional<AuthChoice> auth;
  std::optional<PreparedLaunch> prepared;
  std::shared_ptr<process::GameProcess> game;
  std::optional<process::GameExit> exit;
  bool hid_main_window = false;

  void emit(std::string_view event, std::string payload_json) const {
    if (services.emit) services.emit(event, std::move(payload_json));
  }
  void emit_game_error(const std::string& text) const;
};

/// One verb of a launch.
using LaunchStep =
    std::function<boost::asio::awaitable<std::expected<void, GameError>>(LaunchContext&)>;

}  // namespace fernwick::game::launch::steps
