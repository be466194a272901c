// What a launch reads and calls of the running launcher: the installation and the current
// account, the settings, the installs with their download progress, the Java, and the page.
#include "app/launch_wiring.h"

#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "accounts/account_list.h"
#include "accounts/microsoft/microsoft_accounts.h"
#include "app/launch_install.h"
#include "app/launch_java.h"
#include "command/main_window.h"
#include "core/log.h"
#include "game/launch/steps/prepare_command.h"
#include "game/session/launch_account.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "serde/json.h"
#include "serde/number.h"
#include "serde/std_codecs.h"
#include "settings/common_config.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace registry = installations::registry;
namespace steps = game::launch::steps;
using game::launch::GameError;
using game::launch::GameErrorKind;

std::optional<game::launch::WindowSize> window_size_of(
    const std::optional<settings::WindowSize>& size) {
  if (!size) return std::nullopt;
  return game::launch::WindowSize{size->width, size->height};
}

std::optional<std::uint32_t> memory_of(const std::optional<std::int32_t>& xms) {
  if (!xms || *xms <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(*xms);
}

std::optional<steps::LaunchInstallation> find_installation(const std::string& id) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  if (service == nullptr) return std::nullopt;
  const auto found = service->find(id);
  if (!found) return std::nullopt;
  const registry::Installation& own = *found;
  steps::LaunchInstallation launch;
  launch.id = own.id;
  launch.name = own.name;
  launch.version = own.version;
  launch.game_dir = registry::installation_game_dir(own, service->context());
  launch.launch_dir = registry::installation_launch_dir(own, service->context());
  launch.java_args = own.java_settings.java_args;
  launch.memory_mb = memory_of(own.java_settings.xms);
  launch.start_command = own.other_settings.start_command;
  launch.wrapper_command = own.other_settings.wrapper_command;
  launch.stop_command = own.other_settings.stop_command;
  launch.server = own.other_settings.server;
  if (own.modloader) {
    const std::string quoted = serde::to_json(own.modloader->type);  // "Forge" and so on
    launch.modloader_type = quoted.substr(1, quoted.size() - 2);
    launch.modloader_version = own.modloader->version;
  }
  launch.optifine = own.optifine;
  for (const auto& component : own.components)
    launch.components.push_back({component.uid, component.version, component.meta_url});
  launch.java_path = own.java_settings.java_path;
  launch.window_size = window_size_of(own.window_settings.window_size);
  launch.fullscreen = own.window_settings.fullscreen;
  return launch;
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
    copy.memory_mb = memory_of(game.java_settings.xms);
    copy.java_args = game.java_settings.java_args;
    copy.java_path = game.java_settings.java_path;
    copy.window_size = window_size_of(game.window_settings.window_size);
    copy.fullscreen = game.window_settings.fullscreen;
    copy.connect_to_server = game.connect_to_server;
    return copy;
  });
}

// The launch refresh renews the Microsoft accounts that need it first, so the current one
// carries a fresh game token (or its invalid mark).
asio::awaitable<std::expected<steps::LaunchAccount, std::string>> current_account() {
  if (auto* microsoft = accounts::microsoft::MICROSOFT_ACCOUNTS.try_get()) {
    co_await microsoft->refresh().refresh_accounts();
  }
  try {
    co_return game::session::launch_account_of(accounts::PROFILES_CONFIG.get().current_profile());
  } catch (const std::exception& failure) {
    co_return std::unexpected(std::string(failure.what()));
  }
}

void credit_installation(const std::string& id, serde::uint128 start, serde::uint128 elapsed) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  auto installation = service ? service->find(id) : std::nullopt;
  if (!installation) return;
  installation->played_time += elapsed;
  installation->last_launch_time = start;
  try {
    service->update(*installation);
  } catch (const std::exception& failure) {
    log::logger("game").error("Failed to save the play time of {}: {}", id, failure.what());
    return;
  }
  std::string payload = "[" + serde::to_json(id) + ",";
  serde::append_uint128(payload, installation->played_time);
  command::emit_event("installation:played_time", payload + "]");
}

void credit_account(const std::string& unique_id, serde::uint128 elapsed) {
  std::string error;
  const auto id = serde::Uuid::parse(unique_id, error);
  if (!id || !accounts::PROFILES_CONFIG.is_set()) return;
  accounts::PROFILES_CONFIG.get().add_played_time(*id, static_cast<std::int64_t>(elapsed));
}

// The natives of a version with classifier natives sit in one folder per classifier; the
// first one there is this machine's.
std::string natives_directory_of(const steps::LaunchInstallation& installation) {
  const fs::path natives = installation.launch_dir / "versions" / installation.version / "natives";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(natives, error)) {
    if (entry.is_directory(error)) return entry.path().string();
  }
  return natives.string();
}

asio::awaitable<std::expected<steps::PreparedLaunch, GameError>> build_command(
    steps::LaunchContext& launch) {
  const steps::JavaChoice java{launch_java_path(launch), natives_directory_of(launch.installation)};
  auto probe = probe_launch_java(java.java_path);
  if (auto started = co_await std::move(probe); !started)
    co_return std::unexpected(started.error());
  co_return steps::prepare_command(launch, java);
}

}  // namespace

std::unique_ptr<game::session::LaunchService> wire_launch(asio::any_io_executor executor) {
  game::session::SessionDependencies dependencies;
  dependencies.services.install_game = &install_launch_game;
  dependencies.services.build_command = &build_command;
  dependencies.services.emit = [](std::string_view event, std::string payload) {
    command::emit_event(event, std::move(payload));
  };
  // The co-op part takes these over; until then the log keeps them.
  dependencies.services.on_lan_world = [](const std::string& id, std::uint16_t port) {
    log::logger("game").info("Installation {} opened a world to the local network on port {}", id,
                             port);
  };
  dependencies.find_installation = &find_installation;
  dependencies.current_account = &current_account;
  dependencies.settings = &launch_settings;
  dependencies.credit_installation = &credit_installation;
  dependencies.credit_account = &credit_account;
  auto service =
      std::make_unique<game::session::LaunchService>(std::move(executor), std::move(dependencies));
  game::session::LAUNCH_SERVICE.set(service.get());
  return service;
}

}  // namespace fernwick::app
