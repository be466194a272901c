#include "app/shell_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include "app/command_list.h"
#include "app/deep_link.h"
#include "app/deep_link_handler.h"
#include "app/launch_wiring.h"
#include "app/setup.h"
#include "command/dispatcher.h"
#include "command/main_window.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/console_sink.h"
#include "platform/opener.h"
#include "serde/json.h"
#include "serde/std_codecs.h"
#include "settings/common_config.h"
#include "settings/game_dirs.h"
#include "shell/bridge_secret.h"
#include "shell/bridge_server.h"
#include "shell/page_file_map.h"
#include "shell/runtime_file.h"
#include "shell/single_instance.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

ShellMode detect_shell_mode() {
  return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") ? ShellMode::kBrowser
                                                          : ShellMode::kHeadless;
}

struct ShellHost::Parts {
  Parts(asio::io_context& loop, asio::signal_set& signal_set, ShellMode shell_mode,
        std::vector<std::string> args)
      : mode(shell_mode),
        launch_args(std::move(args)),
        events(loop),
        signals(signal_set),
        bridge(events, bridge_options()),
        dispatcher(commands.executor(), all_commands()) {}

  shell::BridgeOptions bridge_options() {
    shell::BridgeOptions options;
    options.secret = shell::generate_secret();
    options.pages = &shell::embedded_page_files();
    options.window_label = std::string(kMainWindowLabel);
    options.preferred_port = shell::remembered_bridge_port();
    // The installation icons the page shows come from the icons folder of the settings.
    options.asset_folders = [] {
      return std::vector<std::filesystem::path>{settings::COMMON_CONFIG->with(
          [](const auto& config) { return settings::icons_dir(config); })};
    };
    options.handler = [this](command::Call& call, command::Resolver& resolver) {
      return dispatcher.invoke(call, resolver);
    };
    return options;
  }

  ShellMode mode;
  std::vector<std::string> launch_args;
  asio::io_context& events;
  asio::signal_set& signals;
  // Declared before the command runtime, so that every command task has ended before the
  // bridge it answers and emits through is destroyed.
  shell::BridgeServer bridge;
  Runtime commands;
  command::Dispatcher dispatcher;
  std::unique_ptr<shell::BridgeFile> bridge_file;
  std::unique_ptr<shell::InstanceListener> instances;
  int exit_code = 0;
};

ShellHost::ShellHost(asio::io_context& events, asio::signal_set& signals, ShellMode mode,
                     std::vector<std::string> launch_args, std::function<void()> address_announced)
    : parts_(std::make_unique<Parts>(events, signals, mode, std::move(launch_args))),
      address_announced_(std::move(address_announced)) {}

ShellHost::~ShellHost() {
  // Background tasks of the process's runtime may still emit while the process ends; from here
  // on their events go nowhere instead of into the bridge that is about to be destroyed.
  if (auto* handle = command::MAIN_WINDOW.try_get()) (*handle)->close();
  disconnect_launch_from_shell();
}

int ShellHost::run() {
  Parts& p = *parts_;
  p.instances = std::make_unique<shell::InstanceListener>(
      p.events, shell::instance_socket_path(), [this](shell::LaunchRequest launch) {
        // A later launch: its links go the running path, and the main window comes forward.
        // In a browser, a launch without a link opens no second tab beside a connected page.
        const auto links = deep_links_among(launch.args);
        handle_new_url_event(serde::to_json(links));
        const bool page_connected = parts_->bridge.event_socket_count() > 0;
        if (parts_->mode == ShellMode::kBrowser && (!links.empty() || !page_connected)) {
          show_page();
        }
      });
  p.bridge.start();
  shell::remember_bridge_port(p.bridge.port());
  const shell::BridgeAddress address{p.bridge.url(), p.bridge.secret(),
                                     shell::current_process_id()};
  p.bridge_file = std::make_unique<shell::BridgeFile>(address);
  if (p.mode == ShellMode::kHeadless) {
    // A reader that stopped reading must not hold the launcher here either; bridge.json
    // carries the same first line. The second is for the person at the terminal: its token
    // opens one page session and is never the bridge's secret.
    platform::write_stdout_without_waiting(shell::bridge_file_text(address) + "\n" +
                                           "Open the launcher: " + p.bridge.entry_url() + "\n");
  }
  if (address_announced_) address_announced_();
  setup(p.bridge, *this, p.launch_args);
  if (p.mode == ShellMode::kBrowser) show_page();
  p.signals.async_wait([this](boost::system::error_code error, int) {
    if (!error) on_window_event(*this, kMainWindowLabel, {WindowEvent::Kind::kDestroyed});
  });
  p.events.run();
  return p.exit_code;
}

void ShellHost::show_page() {
  try {
    platform::opener().open_url(parts_->bridge.browser_entry_url(shell::runtime_folder()));
  } catch (const std::exception& error) {
    log::logger("").warn("Failed to open the page in the browser: {}", error.what());
  }
}

std::optional<bool> ShellHost::is_minimized(std::string_view) { return std::nullopt; }

std::optional<bool> ShellHost::is_maximized(std::string_view) { return std::nullopt; }

std::vector<std::string> ShellHost::window_labels() { return {std::string(kMainWindowLabel)}; }

void ShellHost::request_close(std::string_view) {}

asio::any_io_executor ShellHost::task_executor() { return parts_->commands.executor(); }

void ShellHost::set_main_window_visible(bool visible) {
  log::logger("").info("{} the main window", visible ? "Showing" : "Hiding");
  if (visible && parts_->mode == ShellMode::kBrowser && parts_->bridge.event_socket_count() == 0) {
    show_page();
  }
}

void ShellHost::open_page_window(std::string_view label, std::string_view address,
                                 std::string_view title) {
  log::logger("").info("Opening the {} window \"{}\": {}", label, title, address);
  if (parts_->mode != ShellMode::kBrowser) return;
  try {
    platform::opener().open_url(
        parts_->bridge.browser_entry_url(shell::runtime_folder(), "/" + std::string(address)));
  } catch (const std::exception& error) {
    log::logger("").warn("Failed to open the {} window: {}", label, error.what());
  }
}

void ShellHost::post_to_main_thread(std::function<void()> work) {
  asio::post(parts_->events, std::move(work));
}

void ShellHost::exit(int code) {
  Parts& p = *parts_;
  p.exit_code = code;
  p.bridge.stop();
  p.instances.reset();
  p.bridge_file.reset();
  p.events.stop();
}

}  // namespace fernwick::app
