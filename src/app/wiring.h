#pragma once

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include "accounts/profiles_file.h"

#include "game/session/launch_service.h"
#include "game/versions/version_list_loader.h"
#include "settings/service_keys.h"
#include "telemetry/crash/crash_log_sink.h"
#include "telemetry/crash/crash_reporter.h"

namespace fernwick {
class EventSink;
}

namespace fernwick::app {

/// What the process keeps alive from start to end once it is wired.
struct Wiring {
  std::unique_ptr<telemetry::crash::CrashReporter> crash_reporter;
  /// Log records reach the crash reporter while this lives; ends before the reporter does.
  std::unique_ptr<telemetry::crash::CrashLogForwarding> crash_log;
  std::unique_ptr<accounts::ProfilesFile> profiles_file;
  std::unique_ptr<game::session::LaunchService> launch_service;
  /// service-keys.json, read once at start.
  settings::ServiceKeys service_keys;
};

/// Fills the process-wide slots and installs the hooks of every area that must be in place
/// before the start-up steps run and before anything can send a request; launches run on
/// `executor`. Called once by the async main routine, right after logging starts.
Wiring wire_process(boost::asio::any_io_executor executor);

/// What the version lists connect to in the running launcher: the cache folder of the settings,
/// the configured sources, the start-up timeline and the event road.
game::versions::VersionListWiring version_list_wiring();

/// Publishes the main window as the one road of events to the page (command::MAIN_WINDOW).
/// Called once by the setup routine, when the window exists.
void wire_main_window(EventSink& main_window);

}  // namespace fernwick::app
