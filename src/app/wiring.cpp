// Every process-wide slot and hook of every area is filled here, in start-up order, so that a
// reader sees in one place what the running launcher connects to what. Tests build the objects
// they need instead of calling these.
#include "app/wiring.h"

#include <memory>

#include "app/crash_reporter.h"
#include "command/main_window.h"
#include "settings/endpoints.h"
#include "settings/http_settings.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::app {

Wiring wire_process() {
  Wiring wiring;
  // Before anything can send a request: the shared client follows the saved proxy and time-out.
  settings::connect_http_to_settings();
  wiring.crash_reporter = start_crash_reporter(CrashReportSettings{});
  tag_crash_reports_with_channel(*wiring.crash_reporter, &settings::is_beta_channel);
  startup_timing::mark_stage(startup_timing::StartupStage::kSentryInit);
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
