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

#include "cancellation/cancel_token.h"
#include "game/java/launch_java_check.h"
#include "game/launch/game_error.h"
#include "game/launch/game_states.h"
#include "game/launch/launch_copies.h"
#include "game/launch/launch_inputs.h"
#include "game/launch/steps/pending_rollback.h"
#include "game/process/crash_report.h"
#include "game/process/game_process.h"
#include "game/versions/loader_version_lists.h"
#include "net/download/progress_reporter.h"
#include "platform/process.h"

namespace fernwick::game::launch::steps {

// The launch's copies, as the steps name them.
using launch::LaunchAccount;
using launch::LaunchComponent;
using launch::LaunchInstallation;
using launch::LaunchSettingsCopy;
using launch::PreparedLaunch;
using launch::ProfilerKind;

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
  /// The token the launch's downloads stop on.
  std::optional<cancellation::CancelToken> cancel_token() const { return cancel_.token(); }

 private:
  cancellation::CancelSender cancel_;
  mutable std::mutex mutex_;
  bool stop_requested_ = false;
  std::shared_ptr<process::GameProcess> game_;
};

/// What a launch needs of its neighbours; filled by the wiring, by fakes in tests. Every member
/// may be empty.
struct LaunchServices {
  /// Makes the installation's game folder with its content folders and files (blocking); the
  /// error is the system's text.
  std::function<std::expected<void, std::string>(const LaunchInstallation&)>
      create_installation_files;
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
  /// Shows the run's status in the Discord presence (when the user wants the presence).
  std::function<void(const std::string& text)> show_presence;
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
  /// The download's progress, reported as `downloader:progress`.
  net::download::SharedReporter downloads = std::make_shared<net::download::ProgressReporter>();
  /// The Java the launch runs: chosen, then checked (which fills in its processor).
  java::CheckedJava java;
  std::optional<PreparedLaunch> prepared;
  std::shared_ptr<process::GameProcess> game;
  std::optional<process::GameExit> exit;
  bool hid_main_window = false;

  void emit(std::string_view event, std::string payload_json) const {
    if (services.emit) services.emit(event, std::move(payload_json));
  }
  void emit_game_error(const std::string& text) const;
  void show_presence(const std::string& text) const {
    if (services.show_presence) services.show_presence(text);
  }
};

/// One verb of a launch.
using LaunchStep =
    std::function<boost::asio::awaitable<std::expected<void, GameError>>(LaunchContext&)>;

}  // namespace fernwick::game::launch::steps
