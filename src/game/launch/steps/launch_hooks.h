#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/event_sink.h"
#include "game/launch/game_error.h"
#include "game/launch/launch_copies.h"
#include "game/launch/launch_inputs.h"
#include "game/launch/steps/pending_rollback.h"
#include "game/process/output_watch.h"
#include "serde/number.h"
#include "serde/value.h"

// What a launch asks of the rest of the launcher, grouped by who answers: the host (windows,
// console, presence, the launcher's settings), the accounts and the installs. Each has one
// implementation in the running launcher and a recording fake in the tests; every member does
// nothing (or answers "none") unless overridden, so a launch never checks whether one is there.
namespace fernwick::game::launch::steps {

/// The launcher's host: its windows, the presence and what the co-op hears of a game.
class LaunchHost {
 public:
  virtual ~LaunchHost() = default;
  /// The launcher settings a launch reads, copied.
  virtual LaunchSettingsCopy settings() { return {}; }
  /// Shows (true) or hides (false) the main window.
  virtual void show_main_window(bool /*visible*/) {}
  /// Opens (true) or closes (false) the console window of the installation (id, name).
  virtual void console_window(bool /*open*/, const std::string& /*id*/,
                              const std::string& /*name*/) {}
  /// Shows the run's status in the Discord presence (when the user wants the presence).
  virtual void show_presence(const std::string& /*text*/) {}
  /// A world of the game was opened to the local network.
  virtual void on_lan_world(const std::string& /*id*/, std::uint16_t /*port*/) {}
  /// The game has been started / has ended.
  virtual void on_game_started(const std::string& /*id*/) {}
  virtual void on_game_exited(const std::string& /*id*/) {}
  /// Leaves the launcher through its orderly shutdown ("close after launch").
  virtual void request_shutdown() {}
};

/// The accounts: who launches, with which game session, and their play time.
class LaunchAccounts {
 public:
  virtual ~LaunchAccounts() = default;
  /// Refreshes the accounts and answers the current one, or the text why there is none.
  virtual boost::asio::awaitable<std::expected<LaunchAccount, std::string>> current_account();
  /// The game session and agent of the launching account; none: the account starts as it is
  /// (one of our own service offline).
  virtual boost::asio::awaitable<std::expected<std::optional<AuthChoice>, GameError>> choose_auth(
      const LaunchAccount& account);
  /// Adds play time to the account.
  virtual void credit_account(const std::string& /*unique_id*/, serde::uint128 /*elapsed*/) {}
};

/// The installations and what is installed for them: their records and files, the pending
/// modpack rollbacks and VisualVM.
class LaunchInstalls {
 public:
  virtual ~LaunchInstalls() = default;
  /// The installation with this id, copied; none when there is no such installation.
  virtual std::optional<LaunchInstallation> find_installation(const std::string& /*id*/) {
    return std::nullopt;
  }
  /// Makes the installation the current one (a start of a saved installation selects it).
  virtual void make_current(const std::string& /*id*/) {}
  /// The launch copy of a fast start's installation record (the page's JSON form), with the
  /// default game directory as its game folder; throws when the value is no such record.
  virtual LaunchInstallation fast_installation(const serde::Value& record);
  /// Makes the installation's game folder with its content folders and files (blocking); the
  /// error is the system's text.
  virtual std::expected<void, std::string> create_installation_files(
      const LaunchInstallation& /*installation*/) {
    return {};
  }
  /// Adds play time to the installation and sets its last launch time to `start`; emits its
  /// own event.
  virtual void credit_installation(const std::string& /*id*/, serde::uint128 /*start*/,
                                   serde::uint128 /*elapsed*/) {}
  /// The pending modpack rollbacks, settled when a game ends.
  virtual const PendingRollbacks& rollbacks();
  /// Makes VisualVM ready (its program, or the text why not) and opens it on a game's pid.
  virtual boost::asio::awaitable<std::expected<std::filesystem::path, std::string>>
  ensure_visualvm();
  virtual std::expected<void, std::string> launch_visualvm(const std::filesystem::path& /*program*/,
                                                           int /*pid*/) {
    return {};
  }
};

/// Where a launch keeps its output and error for the page to read later, with the
/// installation and the launch they belong to (the events name neither).
class LaunchOutputs {
 public:
  virtual ~LaunchOutputs() = default;
  virtual void add_line(const std::string& /*id*/, std::uint64_t /*launch*/,
                        process::OutputStream /*stream*/, std::string /*line*/) {}
  virtual void set_error(const std::string& /*id*/, std::string /*text*/) {}
};

/// The do-nothing neighbours, for whatever a launch is not given.
LaunchHost& no_host();
LaunchAccounts& no_accounts();
LaunchInstalls& no_installs();
LaunchOutputs& no_outputs();

/// Everything a launch reaches outside itself; filled by the wiring, by fakes in tests.
struct LaunchHooks {
  EventSink& events = dropped_events();
  LaunchHost& host = no_host();
  LaunchAccounts& accounts = no_accounts();
  LaunchInstalls& installs = no_installs();
};

}  // namespace fernwick::game::launch::steps
