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
#include "game/launch/steps/launch_hooks.h"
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

/// One launch, from the start command to the game's end; the steps read and fill it.
struct LaunchContext {
  LaunchInstallation installation;
  LaunchAccount account;
  std::optional<ProfilerKind> profiler;
  LaunchSettingsCopy settings;

  GameStates& states;
  std::uint64_t launch_number = 0;
  const LaunchHooks& hooks;
  LaunchOutputs& outputs = no_outputs();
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
    hooks.events.emit(event, std::move(payload_json));
  }
  /// Keeps `text` as the launch's error and tells the page (`game:error`).
  void emit_game_error(const std::string& text) const;
};

/// One verb of a launch.
using LaunchStep =
    std::function<boost::asio::awaitable<std::expected<void, GameError>>(LaunchContext&)>;

}  // namespace fernwick::game::launch::steps
