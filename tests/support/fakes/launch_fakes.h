#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/launch/steps/launch_hooks.h"

// Recording fakes of what a launch reaches outside itself: each keeps what it was asked, in
// order, and answers what the test put in place. Safe to call from the game's output readers.
namespace fernwick::test {

/// Calls of one kind, in the order they came.
template <class T>
class Recorded {
 public:
  void add(T value) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(value));
  }
  [[nodiscard]] std::vector<T> get() const {
    std::lock_guard lock(mutex_);
    return items_;
  }
  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> items_;
};

/// The launcher's host: answers `launch_settings`, records windows, console, presence and the
/// game's start, end and local-network worlds.
class RecordingLaunchHost : public game::launch::steps::LaunchHost {
 public:
  game::launch::LaunchSettingsCopy launch_settings;
  Recorded<bool> main_window;
  Recorded<std::string> console;  ///< "open <id>" or "close <id>"
  Recorded<std::string> presence;
  Recorded<std::uint16_t> lan_ports;
  Recorded<std::string> started;
  Recorded<std::string> exited;
  std::atomic<int> shutdowns = 0;

  game::launch::LaunchSettingsCopy settings() override { return launch_settings; }
  void show_main_window(bool visible) override { main_window.add(visible); }
  void console_window(bool open, const std::string& id, const std::string&) override {
    console.add((open ? "open " : "close ") + id);
  }
  void show_presence(const std::string& text) override { presence.add(text); }
  void on_lan_world(const std::string&, std::uint16_t port) override { lan_ports.add(port); }
  void on_game_started(const std::string& id) override { started.add(id); }
  void on_game_exited(const std::string& id) override { exited.add(id); }
  void request_shutdown() override { ++shutdowns; }
};

/// The accounts: answers `account` (or throws `account_throws`) and `auth`, records the
/// accounts credited with play time.
class FakeLaunchAccounts final : public game::launch::steps::LaunchAccounts {
 public:
  std::expected<game::launch::LaunchAccount, std::string> account =
      std::unexpected(std::string("No account is currently selected"));
  std::optional<std::string> account_throws;
  std::expected<std::optional<game::launch::AuthChoice>, game::launch::GameError> auth =
      std::optional<game::launch::AuthChoice>{};
  Recorded<std::string> credited;  ///< unique ids

  boost::asio::awaitable<std::expected<game::launch::LaunchAccount, std::string>> current_account()
      override {
    if (account_throws) throw std::runtime_error(*account_throws);
    co_return account;
  }
  boost::asio::awaitable<
      std::expected<std::optional<game::launch::AuthChoice>, game::launch::GameError>>
  choose_auth(const game::launch::LaunchAccount&) override {
    co_return auth;
  }
  void credit_account(const std::string& unique_id, serde::uint128) override {
    credited.add(unique_id);
  }
};

/// Pending rollbacks in memory, with what was done to them.
class MemoryRollbacks final : public game::launch::steps::PendingRollbacks {
 public:
  mutable std::map<std::string, store::PendingRollback> stored;
  mutable std::vector<std::string> done;
  bool failing_writes = false;

  std::optional<store::PendingRollback> read(const std::string& id) const override {
    const auto found = stored.find(id);
    if (found == stored.end()) return std::nullopt;
    return found->second;
  }
  void record(const store::PendingRollback& record) const override {
    done.push_back("record");
    if (failing_writes) throw std::runtime_error("disk full");
    stored[record.installation_id] = record;
  }
  void clear(const std::string& id) const override {
    done.push_back("clear");
    stored.erase(id);
  }
  void prune(const std::string&) const override { done.push_back("prune"); }
};

/// The installs: finds `installation` by its id, answers `files` (or throws `files_throw`) and
/// `visualvm`, records the folders made, the play time credited ("<id>:<1 when some time>") and
/// the pids VisualVM was opened on.
class FakeLaunchInstalls final : public game::launch::steps::LaunchInstalls {
 public:
  std::optional<game::launch::LaunchInstallation> installation;
  std::expected<void, std::string> files;
  std::optional<std::string> files_throw;
  std::expected<std::filesystem::path, std::string> visualvm =
      std::unexpected(std::string("VisualVM is not available in this build"));
  MemoryRollbacks memory_rollbacks;
  Recorded<std::string> made;
  Recorded<std::string> credited;
  std::atomic<int> visualvm_ensured = 0;
  Recorded<int> visualvm_opened_on;

  std::optional<game::launch::LaunchInstallation> find_installation(
      const std::string& id) override {
    if (!installation || installation->id != id) return std::nullopt;
    return installation;
  }
  std::expected<void, std::string> create_installation_files(
      const game::launch::LaunchInstallation& made_for) override {
    if (files_throw) throw std::runtime_error(*files_throw);
    made.add(made_for.game_dir.string());
    return files;
  }
  void credit_installation(const std::string& id, serde::uint128, serde::uint128 elapsed) override {
    credited.add(id + ":" + std::to_string(static_cast<std::uint64_t>(elapsed) > 0));
  }
  const game::launch::steps::PendingRollbacks& rollbacks() override { return memory_rollbacks; }
  boost::asio::awaitable<std::expected<std::filesystem::path, std::string>> ensure_visualvm()
      override {
    ++visualvm_ensured;
    co_return visualvm;
  }
  std::expected<void, std::string> launch_visualvm(const std::filesystem::path&, int pid) override {
    visualvm_opened_on.add(pid);
    return {};
  }
};

}  // namespace fernwick::test
