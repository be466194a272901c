// What a launch reads and calls of the running launcher: the installation and the current
// account, the settings, the installs with their download progress, the Java, and the page.
#include "app/launch_wiring.h"

#include <atomic>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "accounts/account_list.h"
#include "accounts/microsoft/microsoft_accounts.h"
#include "accounts/service/product_account.h"
#include "app/window_events.h"
#include "command/main_window.h"
#include "content/store/snapshots.h"
#include "coop/state/lan_world.h"
#include "core/log.h"
#include "core/runtime.h"
#include "game/loaders/loader_table.h"
#include "game/process/play_time.h"
#include "game/session/console_window.h"
#include "game/session/launch_account.h"
#include "game/tools/auth_choice.h"
#include "game/tools/authlib_injector.h"
#include "game/tools/game_session.h"
#include "game/tools/visualvm.h"
#include "game/versions/version_lookups.h"
#include "game/versions/versions_repository.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "serde/json.h"
#include "serde/number.h"
#include "serde/std_codecs.h"
#include "settings/common_config.h"
#include "settings/endpoints.h"
#include "settings/game_dirs.h"
#include "settings/loader_version.h"
#include "skins/client/skins_endpoint.h"
#include "telemetry/presence/presence.h"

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

steps::LaunchInstallation launch_copy_of(const registry::Installation& own,
                                         const registry::InstallationContext& context) {
  steps::LaunchInstallation launch;
  launch.id = own.id;
  launch.name = own.name;
  launch.version = own.version;
  launch.game_dir = registry::installation_game_dir(own, context);
  launch.launch_dir = registry::installation_launch_dir(own, context);
  launch.optifine = own.optifine;
  launch.java_args = own.java_settings.java_args;
  launch.memory_mb = memory_of(own.java_settings.xms);
  launch.start_command = own.other_settings.start_command;
  launch.wrapper_command = own.other_settings.wrapper_command;
  launch.stop_command = own.other_settings.stop_command;
  launch.server = own.other_settings.server;
  if (own.modloader) {
    launch.modloader_type = own.modloader->type;
    launch.modloader_version = own.modloader->version;
  }
  for (const auto& component : own.components)
    launch.components.push_back({component.uid, component.version, component.meta_url});
  launch.java_path = own.java_settings.java_path;
  launch.window_size = window_size_of(own.window_settings.window_size);
  launch.fullscreen = own.window_settings.fullscreen;
  return launch;
}

// The folder the launch runs in is prepared as the installation's own; a fast start runs in the
// default game folder, which is never prepared.
std::expected<void, std::string> create_installation_files(
    const steps::LaunchInstallation& installation) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  if (service == nullptr) return {};
  registry::Installation own;
  own.id = installation.id;
  own.game_directory = installation.game_dir.string();
  try {
    registry::create_installation_files(own, service->context());
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  return {};
}

std::optional<steps::LaunchInstallation> find_installation(const std::string& id) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  if (service == nullptr) return std::nullopt;
  const auto found = service->find(id);
  if (!found) return std::nullopt;
  return launch_copy_of(*found, service->context());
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
  installation->played_time = game::process::add_played(installation->played_time, elapsed);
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
  accounts::PROFILES_CONFIG.get().add_played_time(
      *id, [elapsed](std::int64_t total) { return game::process::add_played(total, elapsed); });
}

// A fast start's record is the page's own; its game runs in the default game directory.
steps::LaunchInstallation fast_installation(const serde::Value& record) {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  if (service == nullptr) throw Error("Installations config not initialized");
  auto own = serde::from_value<registry::Installation>(record);
  registry::settle_own_folders(own);
  own.game_directory = service->context().default_game_dir().string();
  return launch_copy_of(own, service->context());
}

asio::awaitable<std::expected<std::optional<std::string>, std::string>> listed_loader_version(
    settings::ModloaderType type, std::string game_version) {
  return game::loaders::loader_row(type).listed_version(std::move(game_version));
}

std::optional<std::string> installed_loader_version(settings::ModloaderType type,
                                                    std::string game_version) {
  return settings::version_json_path(game_version, type);
}

std::expected<std::vector<game::versions::OptifineVersion>, std::string> optifine_versions(
    std::string game_version) {
  const auto repository = game::versions::current_versions_repository();
  if (!repository) return std::unexpected(std::string("Version repository not initialized"));
  return game::versions::optifine_versions_for(*repository, game_version);
}

// The game session of an account of our own service comes from our skin service (the account's
// token goes only to an https one), and the agent that carries it into the game from its pinned
// release.
asio::awaitable<std::optional<game::launch::GameSession>> fetch_product_game_session(
    std::string token) {
  const std::string base = skins::client::skins_api_base();
  if (!skins::client::may_carry_token(base)) co_return std::nullopt;
  co_return co_await game::tools::fetch_game_session(base, std::move(token));
}

asio::awaitable<std::expected<game::launch::AuthChoice, GameError>> choose_auth(
    const steps::LaunchAccount& account) {
  game::tools::AuthServices services;
  services.session_token = []() -> asio::awaitable<std::optional<std::string>> {
    auto* product = accounts::service::FERNWICK_ACCOUNT.try_get();
    if (product == nullptr) co_return std::nullopt;
    co_return co_await product->session().ensure_session();
  };
  services.has_product_account = [] {
    return accounts::PROFILES_CONFIG.is_set() &&
           accounts::PROFILES_CONFIG.get().find_fernwick().has_value();
  };
  services.fetch_session = &fetch_product_game_session;
  services.ensure_agent = [] {
    game::tools::AgentSource source{
        {settings::authlib_injector_url(), std::string(settings::kAuthlibInjectorSha256)},
        settings::authlib_injector_path()};
    return game::tools::ensure_authlib_injector(std::move(source));
  };
  services.agent_api_root = skins::client::skins_api_base() + "/";
  co_return co_await game::tools::choose_auth(account.identity.kind, services);
}

// VisualVM is kept in the tools folder of the default game directory.
asio::awaitable<std::expected<std::string, std::string>> ensure_visualvm() {
  game::tools::VisualVmSource source{
      {std::string(settings::kVisualVmDownload), std::string(settings::kVisualVmSha256)},
      settings::COMMON_CONFIG->with([](const settings::CommonConfiguration& c) {
        return settings::default_game_dir(c) / "tools" / "visualvm";
      })};
  auto program = co_await game::tools::ensure_visualvm(std::move(source));
  if (!program) co_return std::unexpected(program.error());
  co_return program->string();
}

std::expected<void, std::string> launch_visualvm(const std::string& program, int pid) {
  return game::tools::launch_visualvm(program, pid);
}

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
  shell->open_page_window(game::session::kConsoleWindowLabel,
                          game::session::console_page_address(name, id),
                          game::session::console_window_title(name));
}

// "Close after launch": the same orderly shutdown as closing the main window.
void request_shutdown() {
  auto* shell = launch_shell.load();
  if (shell == nullptr) return;
  shell->post_to_main_thread(
      [shell] { on_window_event(*shell, kMainWindowLabel, {WindowEvent::Kind::kDestroyed}); });
}

}  // namespace

void connect_launch_to_shell(ShellWindows& shell) { launch_shell.store(&shell); }

void disconnect_launch_from_shell() { launch_shell.store(nullptr); }

std::unique_ptr<game::session::LaunchService> wire_launch(asio::any_io_executor executor) {
  game::session::SessionDependencies dependencies;
  dependencies.services.create_installation_files = &create_installation_files;
  dependencies.services.emit = [](std::string_view event, std::string payload) {
    command::emit_event(event, std::move(payload));
  };
  // The co-op part follows the game: its start and end, and a world opened to the network.
  dependencies.services.on_lan_world = [](const std::string& id, std::uint16_t port) {
    log::logger("game").info("Installation {} opened a world to the local network on port {}", id,
                             port);
    if (auto* coop = coop::state::COOP_STATE.try_get()) {
      coop::state::notify_lan_world(*coop, id, port);
    }
  };
  dependencies.services.on_game_started = [](const std::string& id) {
    if (auto* coop = coop::state::COOP_STATE.try_get()) coop::state::on_game_started(*coop, id);
  };
  dependencies.services.on_game_exited = [](const std::string& id) {
    if (auto* coop = coop::state::COOP_STATE.try_get()) coop::state::on_game_exited(*coop, id);
  };
  dependencies.services.choose_auth = &choose_auth;
  dependencies.services.rollbacks = {
      .read = [](const std::string& id) { return content::store::snapshots().read_pending(id); },
      .record =
          [](const content::store::PendingRollback& record) {
            content::store::snapshots().record_pending(record);
          },
      .clear = [](const std::string& id) { content::store::snapshots().clear_pending(id); },
      .prune = [](const std::string& id) { content::store::snapshots().prune(id); }};
  dependencies.services.ensure_visualvm = &ensure_visualvm;
  dependencies.services.launch_visualvm = &launch_visualvm;
  dependencies.services.show_main_window = &show_main_window;
  dependencies.services.show_presence = [](const std::string& text) {
    telemetry::presence::set_discord_activity(text);
  };
  dependencies.services.console_window = &console_window;
  dependencies.request_shutdown = &request_shutdown;
  dependencies.fast_installation = &fast_installation;
  dependencies.fast_start_lists = {&listed_loader_version, &installed_loader_version,
                                   &optifine_versions};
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
