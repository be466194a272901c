// Every process-wide slot and hook of every area is filled here, in start-up order, so that a
// reader sees in one place what the running launcher connects to what. Tests build the objects
// they need instead of calling these.
#include "app/wiring.h"

#include <memory>

#include "app/crash_reporter.h"
#include "command/main_window.h"
#include "game/versions/launcher_version_lists.h"
#include "game/versions/version_sources.h"
#include "game/versions/versions_repository.h"
#include "installations/registry/installation_dirs.h"
#include "installations/registry/installation_service.h"
#include "installations/registry/installations_file.h"
#include "installations/storage/storage_info.h"
#include "serde/json.h"
#include "serde/value.h"
#include "settings/common_config.h"
#include "settings/endpoints.h"
#include "settings/game_dirs.h"
#include "settings/settings_file.h"
#include "settings/http_settings.h"
#include "startup_timing/startup_timing.h"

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
    return settings::COMMON_CONFIG->with([](const auto& c) { return settings::default_game_dir(c); });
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
    const game::versions::Version* entry = repository ? repository->minecraft_versions.find(version) : nullptr;
    return entry ? std::string(game::versions::version_type_name(entry->type)) : "unknown";
  };
  // Installation events are dropped without a record while the window is not there.
  context.emit = [](std::string_view event, const std::string& payload) {
    if (auto* window = command::MAIN_WINDOW.try_get()) (*window)->emit(event, payload);
  };
  context.save = [](const registry::InstallationConfiguration& config) {
    registry::save_installations_config(settings::installations_file_path(), config);
  };
  return context;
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

}  // namespace

Wiring wire_process() {
  Wiring wiring;
  // Before anything can send a request: the shared client follows the saved proxy and time-out.
  settings::connect_http_to_settings();
  wiring.crash_reporter = start_crash_reporter(CrashReportSettings{});
  tag_crash_reports_with_channel(*wiring.crash_reporter, &settings::is_beta_channel);
  startup_timing::mark_stage(startup_timing::StartupStage::kSentryInit);
  // The presence hook of the settings (settings::set_presence_hook) comes here.
  registry::INSTALLATION_SERVICE.try_emplace(installation_context());
  installations::storage::set_installations_source(&installations_to_measure);
  // The shutdown's lobby release (set_release_on_exit) comes here.
  return wiring;
}

game::versions::VersionListWiring version_list_wiring() {
  game::versions::VersionListWiring wiring;
  wiring.lists_dir = &game::versions::version_lists_dir;
  wiring.sources = &game::versions::configured_version_sources;
  wiring.mark_stage = [](startup_timing::StartupStage stage) { startup_timing::mark_stage(stage); };
  wiring.announce_updated = &game::versions::announce_versions_updated;
  return wiring;
}

void wire_main_window(EventSink& main_window) {
  command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(main_window));
}

}  // namespace fernwick::app
