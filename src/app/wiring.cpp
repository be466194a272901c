// Every process-wide slot and hook of every area is filled here, in start-up order, so that a
// reader sees in one place what the running launcher connects to what. Tests build the objects
// they need instead of calling these.
#include "app/wiring.h"

#include <memory>

#include "accounts/account_list.h"
#include "accounts/microsoft/microsoft_accounts.h"
#include "accounts/service/identity_file.h"
#include "accounts/service/product_account.h"
#include "app/crash_reporter.h"
#include "platform/opener.h"
#include "serde/json.h"
#include "settings/common_config.h"
#include "settings/common_config_file.h"
#include "settings/settings_file.h"
#include "util/file/data_dirs.h"
#include "command/main_window.h"
#include "core/log.h"
#include "settings/endpoints.h"
#include "settings/http_settings.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::app {
namespace {

/// The event road of the accounts: through the main window, as every event.
class MainWindowEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    command::emit_event(event, std::move(payload_json));
  }
};

MainWindowEvents main_window_events;

void announce_fernwick_change(const std::optional<accounts::service::FernwickAccount>& account) {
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
  settings::COMMON_CONFIG->with(
      [&](const settings::CommonConfiguration& c) { configured = c.network_settings.fernwick_base_url; });
  return settings::resolve_base_url(configured, settings::kFernwickAuthBase);
}

// The sign-in ends on the accounts page of the main window.
void show_accounts_page() {
  if (!command::MAIN_WINDOW.is_set()) throw Error("Main window not initialized");
  command::emit_event("navigate", "\"/accounts\"");
}

// profiles.json (with identity.json adopted once) into PROFILES_CONFIG, then the Microsoft
// accounts and the product account that work on it.
std::unique_ptr<accounts::ProfilesFile> wire_accounts() {
  auto file = std::make_unique<accounts::ProfilesFile>(settings::profiles_file_path(), settings::settings_secret_store());
  accounts::records::ProfilesConfiguration configuration = file->load();
  if (accounts::service::adopt_identity_file(util::file::data_dirs().data_dir / "identity.json", configuration)) {
    try {
      file->save(configuration);
    } catch (const std::exception& failure) {
      log::logger("accounts").error("{}", failure.what());
    }
  }
  accounts::ProfilesFile* saver = file.get();
  accounts::PROFILES_CONFIG.try_emplace(
      std::move(configuration), [saver](const accounts::records::ProfilesConfiguration& c) { saver->save(c); },
      &main_window_events, [] { announce_fernwick_change(std::nullopt); });
  startup_timing::mark_stage(startup_timing::StartupStage::kProfilesConfigLoaded);
  accounts::microsoft::MicrosoftSetup microsoft;
  microsoft.client_id = &microsoft_client_id;
  microsoft.bring_to_front = &show_accounts_page;
  accounts::microsoft::MICROSOFT_ACCOUNTS.try_emplace(accounts::PROFILES_CONFIG.get(), std::move(microsoft));
  accounts::service::FERNWICK_ACCOUNT.try_emplace(
      accounts::PROFILES_CONFIG.get(),
      accounts::service::ProductSetup{&fernwick_auth_base_url,
                                      [](const std::string& url) { platform::opener().open_url(url); },
                                      &announce_fernwick_change});
  return file;
}

}  // namespace

Wiring wire_process() {
  Wiring wiring;
  // Before anything can send a request: the shared client follows the saved proxy and time-out.
  settings::connect_http_to_settings();
  wiring.crash_reporter = start_crash_reporter(CrashReportSettings{});
  tag_crash_reports_with_channel(*wiring.crash_reporter, &settings::is_beta_channel);
  startup_timing::mark_stage(startup_timing::StartupStage::kSentryInit);
  wiring.profiles_file = wire_accounts();
  // The presence hook of the settings (settings::set_presence_hook), the installations source
  // of the storage measures (installations::storage::set_installations_source) and the
  // shutdown's lobby release (set_release_on_exit) are installed here by the areas that own
  // them, in this order.
  return wiring;
}

void wire_main_window(EventSink& main_window) {
  command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(main_window));
}

}  // namespace fernwick::app
