// Every process-wide slot and hook of every area is filled here, in start-up order, so that a
// reader sees in one place what the running launcher connects to what. Tests build the objects
// they need instead of calling these.
#include "app/wiring.h"

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "accounts/account_list.h"
#include "accounts/microsoft/microsoft_accounts.h"
#include "accounts/service/identity_file.h"
#include "accounts/service/product_account.h"
#include "app/coop_wiring.h"
#include "app/install_support.h"
#include "app/launch_wiring.h"
#include "command/main_window.h"
#include "command/main_window_events.h"
#include "store/content_stores.h"
#include "store/domain.h"
#include "store/installations_port.h"
#include "store/snapshots.h"
#include "coop/lobby/lobby_service.h"
#include "coop/state/coop_state.h"
#include "core/log.h"
#include "core/runtime.h"
#include "game/launch/command_line.h"
#include "game/session/launch_service.h"
#include "game/versions/launcher_version_lists.h"
#include "game/versions/version_sources.h"
#include "game/versions/versions_repository.h"
#include "import/import_service.h"
#include "installations/content/archive_opener.h"
#include "installations/content/content_commands.h"
#include "installations/content/registry_port.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "installations/registry/installations_file.h"
#include "installations/storage/storage_info.h"
#include "net/download/download_service.h"
#include "net/download/progress_reporter.h"
#include "net/http/host_map.h"
#include "net/http/shared_client.h"
#include "net/ip_info/ip_info.h"
#include "platform/opener.h"
#include "platform/system_info.h"
#include "serde/json.h"
#include "serde/value.h"
#include "settings/common_config.h"
#include "settings/common_config_file.h"
#include "settings/crash_report_endpoint.h"
#include "settings/endpoints.h"
#include "settings/game_dirs.h"
#include "settings/http_settings.h"
#include "settings/service_keys.h"
#include "settings/settings_file.h"
#include "skins/client/skin_cache_purge.h"
#include "skins/client/skins_session.h"
#include "skins/library/library_paths.h"
#include "startup_timing/startup_timing.h"
#include "telemetry/analytics/analytics.h"
#include "telemetry/analytics/hardware_report.h"
#include "telemetry/crash/crash_log_sink.h"
#include "telemetry/crash/crash_reporter.h"
#include "telemetry/presence/presence.h"
#include "telemetry/updater/updater_config.h"
#include "util/file/data_dirs.h"

namespace fernwick::app {
namespace {

namespace registry = installations::registry;

// What the installations use of the running launcher.
registry::InstallationContext installation_context() {
  registry::InstallationContext context;
  // Each folder is read under the settings lock only while it is computed.
  context.installations_dir = [] {
    return settings::COMMON_CONFIG->with(
        [](const auto& c) { return settings::default_installations_dir(c); });
  };
  context.default_game_dir = [] {
    return settings::COMMON_CONFIG->with(
        [](const auto& c) { return settings::default_game_dir(c); });
  };
  context.icons_dir = [] {
    return settings::COMMON_CONFIG->with([](const auto& c) { return settings::icons_dir(c); });
  };
  // Both read the version lists published at this moment; none yet gives none and "unknown".
  context.latest_release = []() -> std::optional<std::string> {
    const auto repository = game::versions::current_versions_repository();
    if (!repository) return std::nullopt;
    return repository->minecraft_versions.latest.release;
  };
  context.version_type = [](std::string_view version) -> std::string {
    const auto repository = game::versions::current_versions_repository();
    const game::versions::Version* entry =
        repository ? repository->minecraft_versions.find(version) : nullptr;
    return entry ? std::string(game::versions::version_type_name(entry->type)) : "unknown";
  };
  // Installation events are dropped without a record while the window is not there.
  context.emit = [](std::string_view event, const std::string& payload) {
    if (auto* window = command::MAIN_WINDOW.try_get()) (*window)->emit(event, payload);
  };
  // Busy from the start command until its launch task ends: not removable meanwhile.
  context.is_busy = [](std::string_view id) {
    auto* launches = game::session::LAUNCH_SERVICE.try_get();
    return launches != nullptr && (*launches)->states().is_busy(id);
  };
  context.save = [](const registry::InstallationConfiguration& config) {
    registry::save_installations_config(settings::installations_file_path(), config);
  };
  context.forget_removed = [](const registry::Installation& removed,
                              const std::filesystem::path& game_dir) {
    store::snapshots().forget_installation(removed.id, game_dir);
  };
  return context;
}

// What the import uses: the installations, the content stores, the version list, the settings
// default game folder, and the main window for its progress.
auto import_dependencies() -> import::ImportDependencies {
  import::ImportDependencies dependencies;
  dependencies.context.installations = &registry::INSTALLATION_SERVICE.get();
  dependencies.context.place_content = [](const std::filesystem::path& source,
                                          const std::filesystem::path& destination,
                                          std::string_view folder) {
    store::content_stores().ingest(source, destination,
                                            store::domain_named(folder));
  };
  dependencies.context.reconcile_content = [](const std::filesystem::path& folder) {
    store::content_stores().reconcile_content_dir(folder);
  };
  dependencies.environment.latest_versions =
      []() -> std::optional<import::sources::LatestVersions> {
    const auto repository = game::versions::current_versions_repository();
    if (!repository) return std::nullopt;
    return import::sources::LatestVersions{repository->minecraft_versions.latest.release,
                                           repository->minecraft_versions.latest.snapshot};
  };
  dependencies.environment.is_default_game_dir = &settings::probe_default_game_dir;
  dependencies.default_game_dir = [] {
    return settings::COMMON_CONFIG->with(
        [](const auto& c) { return settings::default_game_dir(c); });
  };
  dependencies.progress = &import::emit_import_progress;
  return dependencies;
}

// The installations as the storage report measures them; none before the list is loaded.
std::optional<std::vector<installations::storage::InstallationFolders>> installations_to_measure() {
  auto* service = registry::INSTALLATION_SERVICE.try_get();
  const auto list = service ? service->snapshot() : std::nullopt;
  if (!list) return std::nullopt;
  std::vector<installations::storage::InstallationFolders> folders;
  for (const registry::Installation& installation : list->installations) {
    folders.push_back({installation.id, installation.name,
                       installation.icon ? serde::to_value(*installation.icon) : serde::Value(),
                       installation.version,
                       registry::installation_game_dir(installation, service->context()),
                       registry::installation_launch_dir(installation, service->context())});
  }
  return folders;
}

void announce_fernwick_change(const std::optional<accounts::service::FernwickAccount>& account) {
  if (auto* coop = coop::state::COOP_STATE.try_get()) {
    spawn_logged((*coop)->services().executor, "coop account change",
                 coop::lobby::on_account_changed(*coop));
  }
  command::emit_event("fernwick:changed", account ? serde::to_json(*account) : "null");
}

std::string microsoft_client_id() {
  std::string configured;
  settings::COMMON_CONFIG->with([&](const settings::CommonConfiguration& c) {
    configured = c.network_settings.microsoft_client_id.value_or("");
  });
  return configured.empty() ? std::string(accounts::microsoft::kBuiltInClientId) : configured;
}

std::string fernwick_auth_base_url() {
  std::optional<std::string> configured;
  settings::COMMON_CONFIG->with([&](const settings::CommonConfiguration& c) {
    configured = c.network_settings.fernwick_base_url;
  });
  return settings::resolve_base_url(configured, settings::kFernwickAuthBase);
}

// The sign-in ends on the accounts page of the main window.
void show_accounts_page() {
  if (!command::MAIN_WINDOW.is_set()) throw Error("Main window not initialized");
  command::emit_event("navigate", "\"/accounts\"");
}

// The crash-report client as the settings ask for it: only with an endpoint and the user's
// consent; a consent withdrawn while the launcher runs stops the reports still to be sent.
std::unique_ptr<telemetry::crash::CrashReporter> start_crash_reports() {
  telemetry::crash::CrashReportSettings crash;
  // Loading the settings first moves an endpoint an older common.json held into its file.
  settings::COMMON_CONFIG->with([&](const settings::CommonConfiguration& c) {
    crash.telemetry_enabled = c.enable_telemetry;
  });
  crash.endpoint = settings::load_crash_report_endpoint(
      settings::crash_report_endpoint_file_path(settings::common_config_file_path()));
  crash.still_allowed = [] {
    return settings::COMMON_CONFIG->with(
        [](const settings::CommonConfiguration& c) { return c.enable_telemetry; });
  };
  crash.reports_dir = util::file::data_dirs().data_dir / "crash-reports";
  return telemetry::crash::start_crash_reporter(std::move(crash));
}

// profiles.json (with identity.json adopted once) into PROFILES_CONFIG, then the Microsoft
// accounts and the product account that work on it.
std::unique_ptr<accounts::ProfilesFile> wire_accounts() {
  auto file = std::make_unique<accounts::ProfilesFile>(settings::profiles_file_path(),
                                                       settings::settings_secret_store());
  accounts::records::ProfilesConfiguration configuration = file->load();
  if (accounts::service::adopt_identity_file(util::file::data_dirs().data_dir / "identity.json",
                                             configuration)) {
    try {
      file->save(configuration);
    } catch (const std::exception& failure) {
      log::logger(settings::kConfigLog).error("{}", failure.what());
    }
  }
  accounts::ProfilesFile* saver = file.get();
  accounts::PROFILES_CONFIG.try_emplace(
      std::move(configuration),
      [saver](const accounts::records::ProfilesConfiguration& c) { saver->save(c); },
      &command::main_window_events(), [] { announce_fernwick_change(std::nullopt); });
  startup_timing::mark_stage(startup_timing::StartupStage::kProfilesConfigLoaded);
  accounts::microsoft::MicrosoftSetup microsoft;
  microsoft.client_id = &microsoft_client_id;
  microsoft.bring_to_front = &show_accounts_page;
  microsoft.purge_skin_cache = &skins::client::purge_player_skin_cache;
  microsoft.saved_skin_path = [](const std::string& id) {
    return skins::library::saved_skin_path(id);
  };
  accounts::microsoft::MICROSOFT_ACCOUNTS.try_emplace(accounts::PROFILES_CONFIG.get(),
                                                      std::move(microsoft));
  accounts::service::FERNWICK_ACCOUNT.try_emplace(
      accounts::PROFILES_CONFIG.get(),
      accounts::service::ProductSetup{
          &fernwick_auth_base_url,
          [](const std::string& url, platform::Opener::Failed failed) {
            platform::opener().open_url_watched(url, std::move(failed));
          },
          &announce_fernwick_change,
          [](const accounts::service::SignInAddress& address) {
            command::emit_event("fernwick:sign_in_address", serde::to_json(address));
          }});
  // The skin service is reached on behalf of the product account.
  skins::client::set_session_source(
      [] { return accounts::service::FERNWICK_ACCOUNT.get().session().ensure_session(); });
  return file;
}

// The Discord presence reads show_discord and the language at each change; every settings save
// connects it or clears it.
void wire_presence(const settings::ServiceKeys& keys) {
  telemetry::presence::PresenceWiring presence;
  presence.worker.application_id = keys.discord_application_id;
  presence.worker.pid = platform::process_id();
  presence.worker.language = [] {
    return settings::COMMON_CONFIG->with(
        [](const settings::CommonConfiguration& c) { return c.language; });
  };
  presence.show_discord = [] {
    return settings::COMMON_CONFIG->with(
        [](const settings::CommonConfiguration& c) { return c.show_discord; });
  };
  telemetry::presence::configure_presence(std::move(presence));
  settings::set_presence_hook(&telemetry::presence::follow_show_discord);
}

// The self-update: the channel of the settings, the signing key of service-keys.json, and the
// AppImage the launcher runs from as the file it replaces.
void wire_updater(const settings::ServiceKeys& keys) {
  telemetry::updater::UpdaterConfig updater;
  updater.public_key = keys.updater_public_key;
  updater.current_version = game::launch::kLauncherVersion;
  updater.arch = std::string(platform::architecture());
  updater.beta_channel = &settings::is_beta_channel;
  updater.install_target = []() -> std::expected<std::filesystem::path, std::string> {
    const InstallSupport support = updater_install_support_status();
    const char* appimage = std::getenv("APPIMAGE");
    if (support != InstallSupport::kSupported || appimage == nullptr) {
      return std::unexpected(fmt::format("this installation cannot replace itself ({})",
                                         install_support_text(support)));
    }
    return std::filesystem::path(appimage);
  };
  updater.progress = [](const telemetry::updater::UpdateProgress& progress) {
    if (auto* window = command::MAIN_WINDOW.try_get()) {
      (*window)->emit("updater://progress", serde::to_json(progress));
    }
  };
  telemetry::updater::UPDATER_CONFIG.try_set(std::move(updater));
}

// The analytics ask enable_telemetry before each step; a save that turns it off closes the
// websocket at once.
void wire_analytics(const settings::ServiceKeys& keys) {
  telemetry::analytics::AnalyticsWiring analytics;
  analytics.telemetry_enabled = [] {
    return settings::COMMON_CONFIG->with(
        [](const settings::CommonConfiguration& c) { return c.enable_telemetry; });
  };
  analytics.beta_channel = &settings::is_beta_channel;
  analytics.launcher_version = game::launch::kLauncherVersion;
  analytics.device_id_key = keys.device_id_key;
  analytics.total_memory_bytes = &platform::total_memory_bytes;
  analytics.os_description = [] {
    return telemetry::analytics::os_description(platform::os_name(), platform::os_version());
  };
  analytics.ip_info = &net::ip_info::fetch_ip_info;
  analytics.proxy = [] { return net::http::current_http_settings().proxy; };
  analytics.host_map = net::http::process_host_map();
  analytics.start_event_done = [] {
    startup_timing::mark_stage(startup_timing::StartupStage::kHardwareInfoSent);
  };
  analytics.socket_spawned = [] {
    startup_timing::mark_stage(startup_timing::StartupStage::kWebsocketConnected);
  };
  telemetry::analytics::configure_analytics(std::move(analytics));
  settings::set_telemetry_hook(&telemetry::analytics::follow_enable_telemetry);
}

}  // namespace

Wiring wire_process(boost::asio::any_io_executor executor) {
  Wiring wiring;
  // Before anything can send a request: the shared client follows the saved proxy and time-out.
  settings::connect_http_to_settings();
  // Downloads run as many files at once as the settings say; their progress reaches the page
  // through the main window once it exists.
  net::download::set_parallel_downloads_source([] {
    return settings::COMMON_CONFIG->with(
        [](const settings::CommonConfiguration& c) { return c.parallel_downloads; });
  });
  net::download::set_progress_emitter([](std::string payload_json) {
    auto* window = command::MAIN_WINDOW.try_get();
    if (window == nullptr) return false;
    (*window)->emit(net::download::ProgressReporter::kEvent, std::move(payload_json));
    return true;
  });
  wiring.crash_reporter = start_crash_reports();
  telemetry::crash::tag_crash_reports_with_channel(*wiring.crash_reporter,
                                                   &settings::is_beta_channel);
  wiring.crash_log = std::make_unique<telemetry::crash::CrashLogForwarding>(*wiring.crash_reporter);
  startup_timing::mark_stage(startup_timing::StartupStage::kSentryInit);
  wiring.profiles_file = wire_accounts();
  wiring.service_keys = settings::load_service_keys(settings::service_keys_path());
  wire_presence(wiring.service_keys);
  wire_updater(wiring.service_keys);
  wire_analytics(wiring.service_keys);
  registry::INSTALLATION_SERVICE.try_emplace(installation_context());
  installations::storage::set_installations_source(&installations_to_measure);
  store::set_installations_port(
      installations::content::registry_installations(registry::INSTALLATION_SERVICE.get()));
  installations::content::set_archive_opener(&installations::content::open_archive_entries);
  wiring.launch_service =
      wire_launch(executor, settings::visualvm_archive_sha256(wiring.service_keys));
  import::IMPORT_SERVICE.try_emplace(import_dependencies());
  wire_coop(std::move(executor));
  return wiring;
}

game::versions::VersionListWiring version_list_wiring() {
  game::versions::VersionListWiring wiring;
  wiring.lists_dir = &game::versions::version_lists_dir;
  wiring.sources = &game::versions::configured_version_sources;
  wiring.mark_stage = [](startup_timing::StartupStage stage) { startup_timing::mark_stage(stage); };
  wiring.announce_updated = [] {
    // A first start without version lists built no installation; the first lists build it.
    if (auto* service = registry::INSTALLATION_SERVICE.try_get()) service->build_missing_default();
    game::versions::announce_versions_updated();
  };
  return wiring;
}

void wire_main_window(EventSink& main_window) {
  command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(main_window));
}

}  // namespace fernwick::app
