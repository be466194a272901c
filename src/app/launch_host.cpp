// The launches' host in the running launcher: the settings they read, the shell's main and
// console windows, the Discord presence and "close after launch".
#include <atomic>

#include "app/launch_neighbours.h"
#include "app/launch_wiring.h"
#include "app/window_events.h"
#include "coop/state/lan_world.h"
#include "core/log.h"
#include "game/session/console_window.h"
#include "telemetry/presence/presence.h"

namespace fernwick::app {
namespace {

namespace steps = game::launch::steps;

// The shell the launches reach the main window through; none before the setup routine and once
// the shell is gone.
std::atomic<ShellWindows*> launch_shell{nullptr};

void show_main_window(bool visible) {
  if (auto* shell = launch_shell.load()) shell->set_main_window_visible(visible);
}

// The console follows the game's output (`game:log`) on its own page.
void console_window(bool open, const std::string& id, const std::string& name) {
  auto* shell = launch_shell.load();
  if (shell == nullptr) return;
  if (!open) {
    shell->request_close(game::session::kConsoleWindowLabel);
    return;
  }
  shell->open_page_window(
      game::session::kConsoleWindowLabel, game::session::console_page_address(name, id),
      game::session::console_window_title(name), &game::session::log_console_window_opened);
}

// "Close after launch": the same orderly shutdown as closing the main window.
void request_shutdown() {
  auto* shell = launch_shell.load();
  if (shell == nullptr) return;
  shell->post_to_main_thread(
      [shell] { on_window_event(*shell, kMainWindowLabel, {WindowEvent::Kind::kDestroyed}); });
}

steps::LaunchSettingsCopy launch_settings() {
  return settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
    const auto& game = c.minecraft_settings;
    steps::LaunchSettingsCopy copy;
    copy.after_launch_behavior = c.after_launch_behavior;
    copy.pre_launch_command = game.pre_launch_command;
    copy.wrapper_command = game.wrapper_command;
    copy.post_exit_command = game.post_exit_command;
    copy.show_console_after_game_launching = c.console_settings.show_console_after_game_launching;
    copy.show_console_after_game_crashing = c.console_settings.show_console_after_game_crashing;
    copy.close_console_after_game_exiting = c.console_settings.close_console_after_game_exiting;
    copy.memory_mb = launch_memory_of(game.java_settings.xms);
    copy.java_args = game.java_settings.java_args;
    copy.java_path = game.java_settings.java_path;
    copy.window_size = launch_window_size_of(game.window_settings.window_size);
    copy.fullscreen = game.window_settings.fullscreen;
    copy.connect_to_server = game.connect_to_server;
    return copy;
  });
}

class ShellLaunchHost final : public steps::LaunchHost {
 public:
  steps::LaunchSettingsCopy settings() override { return launch_settings(); }
  void show_main_window(bool visible) override { app::show_main_window(visible); }
  void console_window(bool open, const std::string& id, const std::string& name) override {
    app::console_window(open, id, name);
  }
  void show_presence(const std::string& text) override {
    telemetry::presence::set_discord_activity(text);
  }
  // The co-op part follows the game: a world opened to the network, its start and its end.
  void on_lan_world(const std::string& id, std::uint16_t port) override {
    log::logger("game").info("Installation {} opened a world to the local network on port {}", id,
                             port);
    if (auto* coop = coop::state::COOP_STATE.try_get())
      coop::state::notify_lan_world(*coop, id, port);
  }
  void on_game_started(const std::string& id) override {
    if (auto* coop = coop::state::COOP_STATE.try_get()) coop::state::on_game_started(*coop, id);
  }
  void on_game_exited(const std::string& id) override {
    if (auto* coop = coop::state::COOP_STATE.try_get()) coop::state::on_game_exited(*coop, id);
  }
  void request_shutdown() override { app::request_shutdown(); }
};

}  // namespace

void connect_launch_to_shell(ShellWindows& shell) { launch_shell.store(&shell); }

void disconnect_launch_from_shell() { launch_shell.store(nullptr); }

steps::LaunchHost& launch_host() {
  static ShellLaunchHost host;
  return host;
}

}  // namespace fernwick::app
