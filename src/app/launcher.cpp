#include "app/launcher.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/shell_host.h"
#include "app/startup_loader.h"
#include "app/wiring.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/set_once.h"
#include "platform/atomic_file.h"
#include "platform/console_sink.h"
#include "platform/early_termination.h"
#include "platform/file_limit.h"
#include "platform/file_lock.h"
#include "platform/freed_memory.h"
#include "platform/known_folders.h"
#include "platform/process_restart.h"
#include "settings/common_config.h"
#include "shell/context/app_context.h"
#include "shell/page_file_map.h"
#include "shell/runtime_file.h"
#include "shell/single_instance.h"
#include "shell/windowing/window_module.h"
#include "startup_timing/startup_timing.h"
#include "telemetry/presence/presence.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
using startup_timing::StartupStage;

// Whether a launcher already runs; if so it has taken this launch's arguments over. What it
// answered (headless, a fresh address to open its page with) is this launch's to print.
bool handed_to_running_instance(const std::vector<std::string>& launch_args) {
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  const auto reply = shell::hand_over_to_running_instance(shell::instance_socket_path(),
                                                          {launch_args, error ? "" : cwd.string()});
  if (!reply) return false;
  if (!reply->empty()) {
    std::fwrite(reply->data(), 1, reply->size(), stdout);
    std::fflush(stdout);
  }
  return true;
}

// How a launch settled who runs: this process, holding the primary lock for as long as it
// runs, or another one that took the launch over (then the exit code to end with).
struct Election {
  std::optional<platform::FileLock> primary;
  int exit_code = 0;
};

// Launches that start together agree through a lock beside the instance socket: the one that takes
// it becomes the launcher; the others hand their arguments over, trying again until the new
// launcher listens, so no launch fails and no link is lost.
Election elect_primary(const std::vector<std::string>& launch_args) {
  constexpr auto kPatience = std::chrono::seconds(30);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (true) {
    if (handed_to_running_instance(launch_args)) return {};
    try {
      if (auto lock = platform::FileLock::try_lock(shell::instance_folder() / "instance.lock")) {
        return {std::move(lock)};
      }
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "%s\n", failure.what());
      return {std::nullopt, 1};
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "Another launch holds the launcher but does not take launches\n");
      return {std::nullopt, 1};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// How a run of the launcher ended.
struct Outcome {
  int exit_code = 0;
  bool restart = false;  ///< the page asked for the launcher to start again
};

// The async main routine: everything up to handing the main thread to the shell.
Outcome async_main(Runtime& runtime, asio::io_context& events, asio::signal_set& signals,
                   std::vector<std::string> launch_args) {
  startup_timing::record_process_start();
  // A later launch only hands its arguments over: it must not start the background work of a
  // launcher (start-up loader, settings and file work) beside the running one.
  const Election election = elect_primary(launch_args);
  if (!election.primary) return {election.exit_code};
  // Logging starts here rather than in the setup routine, so that the records of the start
  // ("Start load launcher!", the loader's first steps) reach the log file too.
  // The standard output starts with the bridge address line: the records before it wait.
  const auto console = std::make_shared<platform::ConsoleSink>(/*held=*/true);
  // A terminal is read by a person: warnings and errors reach it, and the log file keeps
  // every record. A pipe or a file gets every record, as the log file does.
  if (platform::stdout_is_terminal()) console->set_level(spdlog::level::warn);
  log::init(platform::log_dir(), console);
  WindowModuleLoad window_module = start_loading_window_module();
  // However this routine ends, the records held back go out (a failed start's among them).
  const std::unique_ptr<platform::ConsoleSink, void (*)(platform::ConsoleSink*)> release_console(
      console.get(), [](platform::ConsoleSink* sink) { sink->release(); });
  // Saves killed before their rename left their temporary files; no save runs yet.
  platform::remove_stale_temporaries(platform::data_dir());
  const Wiring wiring = wire_process(runtime.executor());
  spawn_logged(runtime.executor(), "startup loader", startup_loader());
  // The first use of the settings loads common.json, before the shell and the page need it.
  // The presence connects on its own thread when the user wants it; nothing waits for it.
  if (settings::COMMON_CONFIG->with([](const auto& c) { return c.show_discord; })) {
    telemetry::presence::send_discord_request(telemetry::presence::ConnectRequest{});
  }
  log::logger("").info("Start load launcher!");
  startup_timing::mark_stage(StartupStage::kBuilderStart);
  // Made while the window module may still be loading: it needs nothing of the module.
  const shell::context::AppContext context =
      shell::context::create_context(shell::embedded_page_files());
  // The display is opened on this thread, which then runs the windows.
  ShellChoice shell_choice = choose_shell(std::move(window_module));
  ShellHost shell(events, signals, runtime, std::move(shell_choice), context,
                  std::move(launch_args), console);
  const int code = shell.run();
  return {code, shell.restart_requested()};
}

}  // namespace

int run_launcher(std::vector<std::string> launch_args) {
  // First of all, while this is the process's only thread.
  shell::windowing::set_window_environment();
  platform::release_freed_memory_promptly();
  // Headless, these signals stand for closing the main window: caught from the first moment,
  // they end the process in order even during start-up.
  asio::io_context events;
  asio::signal_set signals(events, SIGTERM, SIGINT);
  // One that came before this handling existed was only noted; it now takes the orderly road.
  platform::replay_early_termination();
  platform::raise_open_file_limit();
  std::unique_ptr<Runtime> runtime;
  try {
    runtime = std::make_unique<Runtime>();
  } catch (const std::exception&) {
    fatal("Failed building the Runtime");
  }
  try {
    const Outcome outcome = async_main(*runtime, events, signals, launch_args);
    if (outcome.restart) {
      // Everything of this run has ended (its lock, socket and files are gone); the new run
      // starts as the user's launch did.
      runtime.reset();
      platform::restart_process(launch_args);
    }
    return outcome.exit_code;
  } catch (const std::exception& error) {
    // A data folder that cannot be written (read-only, full, not a folder) is the user's to
    // mend: say so and end with an error code, without a crash report.
    const std::string message = std::string("Failed to run the application: ") + error.what();
    log::logger("").error("{}", message);
    log::logger("").flush();
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
}

}  // namespace fernwick::app
