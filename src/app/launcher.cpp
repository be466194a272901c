#include "app/launcher.h"

#include <csignal>
#include <exception>
#include <filesystem>

#include "settings/common_config.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/set_once.h"
#include "app/shell_host.h"
#include "app/startup_loader.h"
#include "app/wiring.h"
#include "platform/known_folders.h"
#include "shell/single_instance.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
using startup_timing::StartupStage;

// Whether a launcher already runs; if so it has taken this launch's arguments over.
bool handed_to_running_instance(const std::vector<std::string>& launch_args) {
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  return shell::hand_over_to_running_instance(shell::instance_socket_path(),
                                              {launch_args, error ? "" : cwd.string()});
}

// The async main routine: everything up to handing the main thread to the shell.
int async_main(Runtime& runtime, asio::io_context& events, asio::signal_set& signals,
               std::vector<std::string> launch_args) {
  startup_timing::record_process_start();
  // A later launch only hands its arguments over: it must not start the background work of a
  // launcher (start-up loader, settings and file work) beside the running one.
  if (handed_to_running_instance(launch_args)) return 0;
  // Logging starts here rather than in the setup routine, so that the records of the start
  // ("Start load launcher!", the loader's first steps) reach the log file too.
  log::init(platform::log_dir());
  const Wiring wiring = wire_process(runtime.executor());
  spawn_logged(runtime.executor(), "startup loader", startup_loader());
  // The first use of the settings loads common.json, before the shell and the page need it.
  settings::COMMON_CONFIG->with([](const settings::CommonConfiguration&) {});
  log::logger("").info("Start load launcher!");
  startup_timing::mark_stage(StartupStage::kBuilderStart);
  ShellHost shell(events, signals, detect_shell_mode(), std::move(launch_args));
  return shell.run();
}

}  // namespace

int run_launcher(std::vector<std::string> launch_args) {
  // Headless, these signals stand for closing the main window: caught from the first moment,
  // they end the process in order even during start-up.
  asio::io_context events;
  asio::signal_set signals(events, SIGTERM, SIGINT);
  std::unique_ptr<Runtime> runtime;
  try {
    runtime = std::make_unique<Runtime>();
  } catch (const std::exception&) {
    fatal("Failed building the Runtime");
  }
  try {
    return async_main(*runtime, events, signals, std::move(launch_args));
  } catch (const std::exception& error) {
    fatal(std::string("Failed to run the application: ") + error.what());
  }
}

}  // namespace fernwick::app
