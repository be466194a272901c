#include "app/shell_host.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include "app/address_line_repeat.h"
#include "app/command_list.h"
#include "app/deep_link.h"
#include "app/deep_link_handler.h"
#include "app/launch_wiring.h"
#include "app/setup.h"
#include "app/window_restore.h"
#include "command/dispatcher.h"
#include "command/main_window.h"
#include "core/log.h"
#include "core/runtime.h"
#include "game/session/console_window.h"
#include "game/session/launch_service.h"
#include "platform/console_sink.h"
#include "platform/opener.h"
#include "serde/json.h"
#include "serde/std_codecs.h"
#include "settings/common_config.h"
#include "settings/game_dirs.h"
#include "settings/settings_file.h"
#include "shell/bridge_secret.h"
#include "shell/bridge_server.h"
#include "shell/context/app_context.h"
#include "shell/page_file_map.h"
#include "shell/plugins/launcher_plugins.h"
#include "shell/runtime_file.h"
#include "shell/single_instance.h"
#include "skins/library/library_paths.h"
#include "util/file/data_dirs.h"
#include "util/text/percent.h"
#include "util/text/query.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

// The test seam FERNWICK_WINDOW_PROBE: a file whose script runs in the main page once it has
// painted (docs/shell.md).
std::optional<std::string> probe_script() {
  const char* path = std::getenv("FERNWICK_WINDOW_PROBE");
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line for the person at the terminal.
std::string open_line(const std::string& entry_url) {
  return "Open the launcher: " + entry_url + "\n";
}

app::WindowEvent window_event_of(const shell::windowing::NativeWindowEvent& native) {
  using Native = shell::windowing::NativeWindowEvent::Kind;
  WindowEvent event;
  switch (native.kind) {
    case Native::kResized: event.kind = WindowEvent::Kind::kResized; break;
    case Native::kMoved: event.kind = WindowEvent::Kind::kMoved; break;
    case Native::kCloseRequested: event.kind = WindowEvent::Kind::kCloseRequested; break;
    case Native::kDestroyed: event.kind = WindowEvent::Kind::kDestroyed; break;
  }
  event.width = native.width;
  event.height = native.height;
  event.x = native.x;
  event.y = native.y;
  return event;
}

}  // namespace

WindowModuleLoad start_loading_window_module() {
  if (!shell::windowing::display_named()) return {};
  const auto load = [] {
    return shell::windowing::WindowModule::load(shell::windowing::window_module_path());
  };
  try {
    return std::async(std::launch::async, load);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, load);
  }
}

ShellChoice choose_shell(WindowModuleLoad load) {
  if (!load.valid()) return {ShellMode::kHeadless};
  auto module = load.get();
  if (!module) {
    log::logger("").error("Failed to load the window module: {}; the page opens in the browser",
                          module.error());
    return {ShellMode::kBrowser};
  }
  if (!module->open_display()) return {ShellMode::kBrowser};
  return {ShellMode::kWindow, std::move(*module)};
}

struct ShellHost::Parts {
  Parts(asio::io_context& loop, asio::signal_set& signal_set, Runtime& runtime, ShellChoice shell, const shell::context::AppContext& app_context,
        std::vector<std::string> args)
      : mode(shell.mode),
        window_module(std::move(shell.windows)),
        context(app_context),
        launch_args(std::move(args)),
        events(loop),
        signals(signal_set),
        commands(runtime.executor()),
        dispatcher(commands, all_commands()),
        bridge(runtime.lanes(), bridge_options()) {}

  shell::BridgeOptions bridge_options() {
    shell::BridgeOptions options;
    options.secret = shell::generate_secret();
    options.pages = &shell::embedded_page_files();
    options.window_label = std::string(kMainWindowLabel);
    options.preferred_port = shell::remembered_bridge_port();
    // The pictures the page shows from the disk: installation icons, background media and
    // the skin library; no other folder.
    options.asset_folders = [] {
      return std::vector<std::filesystem::path>{
          settings::COMMON_CONFIG->with(
              [](const auto& config) { return settings::icons_dir(config); }),
          util::file::main_media_dir(), skins::library::skin_library_dir()};
    };
    options.access = &context.access;
    options.page_windows = {{"/console.html", std::string(game::session::kConsoleWindowLabel)}};
    options.handler = [this](command::Call& call, command::Resolver& resolver) {
      if (call.name.starts_with("plugin:")) return plugins.invoke(call, resolver);
      return dispatcher.invoke(call, resolver);
    };
    return options;
  }

  ShellMode mode;
  std::optional<shell::windowing::WindowModule> window_module;
  const shell::context::AppContext& context;
  std::vector<std::string> launch_args;
  asio::io_context& events;
  asio::signal_set& signals;
  // Command tasks run on the process's runtime, beside its background work, and may outlive the
  // shell as that work does: their answers go to channels that the calls share, and their
  // events into the closed main-window handle.
  asio::any_io_executor commands;
  command::Dispatcher dispatcher;
  // Headless and in a browser the shell has no operation of its own: the page takes its own
  // ways (docs/page.md).
  shell::plugins::PluginHost plugins;
  // The bridge's connections run on the runtime's lanes and may outlive the shell; the bridge
  // goes before the dispatcher and the plugins its handler reaches, and its destruction waits
  // for a handler call still running.
  shell::BridgeServer bridge;
  std::unique_ptr<shell::BridgeFile> bridge_file;
  std::unique_ptr<shell::InstanceListener> instances;
  std::unique_ptr<shell::windowing::WindowShell> windows;
  std::shared_ptr<AddressLineRepeat> address_repeat;
  std::thread bridge_thread;
  std::atomic<bool> restart = false;
  int exit_code = 0;
};

ShellHost::ShellHost(asio::io_context& events, asio::signal_set& signals, Runtime& runtime,
                     ShellChoice shell, const shell::context::AppContext& context,
                     std::vector<std::string> launch_args,
                     std::shared_ptr<platform::ConsoleSink> console)
    : parts_(std::make_unique<Parts>(events, signals, runtime, std::move(shell), context,
                                     std::move(launch_args))),
      console_(std::move(console)) {}

ShellHost::~ShellHost() {
  if (parts_->address_repeat) parts_->address_repeat->stop();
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
        if (parts_->mode == ShellMode::kWindow) {
          on_main_thread([this] { parts_->windows->present(kMainWindowLabel); });
          return std::string();
        }
        // Headless, a later launch is how a player who lost the tab gets in again: it prints a
        // fresh address (single use, never the secret), which retires the one printed before.
        if (parts_->mode == ShellMode::kHeadless) return open_line(parts_->bridge.entry_url());
        const bool page_connected = parts_->bridge.event_socket_count() > 0;
        if (parts_->mode == ShellMode::kBrowser && (!links.empty() || !page_connected)) {
          show_page();
        }
        return std::string();
      });
  p.bridge.start();
  shell::remember_bridge_port(p.bridge.port());
  const shell::BridgeAddress address{p.bridge.url(), p.bridge.secret(),
                                     shell::current_process_id()};
  p.bridge_file = std::make_unique<shell::BridgeFile>(address);
  if (p.mode == ShellMode::kWindow) return run_windows();
  if (p.mode == ShellMode::kHeadless) {
    // A reader that stopped reading must not hold the launcher here either; bridge.json
    // carries the same first line. The second is for the person at the terminal: its token
    // opens one page session and is never the bridge's secret.
    const std::string person_line = open_line(p.bridge.entry_url());
    platform::write_stdout_without_waiting(shell::bridge_file_text(address) + "\n" + person_line);
    address_announced(person_line);
  } else {
    address_announced({});
  }
  setup(p.bridge, *this, p.launch_args);
  if (p.mode == ShellMode::kBrowser) show_page();
  p.signals.async_wait([this](boost::system::error_code error, int) {
    if (!error) on_window_event(*this, kMainWindowLabel, {WindowEvent::Kind::kDestroyed});
  });
  p.bridge.serve();
  p.events.run();
  return p.exit_code;
}

int ShellHost::run_windows() {
  Parts& p = *parts_;
  shell::windowing::WindowShellOptions options;
  options.context = &p.context;
  options.page_origin = p.bridge.url();
  options.session_entry = [&p](std::string_view landing) {
    return p.bridge.view_entry_path(landing);
  };
  options.on_event = [this](std::string_view label, const shell::windowing::NativeWindowEvent& e) {
    on_window_event(*this, label, window_event_of(e));
  };
  options.on_main_page_painted = [] {
    platform::write_stdout_without_waiting("Main window ready\n");
  };
  options.open_in_browser = [](const std::string& url) { platform::opener().open_url(url); };
  options.open_page_window = [this](const std::string& path) { open_requested_window(path); };
  // The window manager's close of the main window while a game runs waits for the player's word,
  // which the page asks for (it then closes the window itself); with no page to ask, it closes.
  options.hold_close = [this](std::string_view label) {
    if (label != kMainWindowLabel || parts_->bridge.event_socket_count() == 0) return false;
    auto* launches = game::session::LAUNCH_SERVICE.try_get();
    if (launches == nullptr || (*launches)->states().launches_in_progress().empty()) return false;
    command::emit_event("window:close_requested", "null");
    return true;
  };
  // The context asks for a shadow; the user's setting has the last word.
  options.main_window_shadow =
      p.context.main_window().shadow &&
      settings::COMMON_CONFIG->with([](const auto& config) { return config.system_decorations; });
  options.probe_script = probe_script();
  options.startup_id = shell::windowing::startup_notification_id();
  p.windows = p.window_module->create(std::move(options));

  shell::plugins::PluginServices services;
  services.native = p.windows.get();
  services.context = &p.context;
  services.start_links = [this] { return deep_links_among(parts_->launch_args); };
  services.restart = [this] {
    on_main_thread([this] {
      parts_->restart = true;
      parts_->windows->request_close(kMainWindowLabel);
    });
  };
  // Long enough for xdg-open to find no browser; one that then still runs waits for the browser
  // it started.
  services.open_url = [](const std::string& url, platform::Opener::Answered answered) {
    platform::opener().open_url_answered(url, std::chrono::seconds(3), std::move(answered));
  };
  // Set before the bridge serves: no call can come in meanwhile.
  p.plugins = shell::plugins::PluginHost(shell::plugins::launcher_operations(services));
  std::vector<std::string> offered;
  for (const std::string_view name : p.plugins.names()) {
    if (name.starts_with("plugin:")) offered.emplace_back(name.substr(7));
  }
  p.windows->offer_operations(offered);

  p.windows->create_main_window();
  restore_main_window(*p.windows);
  address_announced({});
  setup(p.bridge, *this, p.launch_args);
  p.windows->show_main_window();
  // SIGTERM and SIGINT close the main window as its close button does.
  p.signals.async_wait([this](boost::system::error_code error, int) {
    if (!error) on_main_thread([this] { parts_->windows->request_close(kMainWindowLabel); });
  });
  p.bridge.serve();
  p.bridge_thread = std::thread([&p] { p.events.run(); });
  p.windows->run();
  p.bridge_thread.join();
  return p.exit_code;
}

void ShellHost::address_announced(const std::string& person_line) {
  if (!console_) return;
  // A person at a terminal reads warnings and errors there (log.h); whatever start-up and later
  // work write after the address line, the line comes again once they go quiet.
  if (!person_line.empty() && platform::stdout_is_terminal()) {
    parts_->address_repeat = AddressLineRepeat::start(
        parts_->events.get_executor(), *console_, person_line,
        [this, url = person_line.substr(0, person_line.size() - 1)] {
          return parts_->bridge.entry_url_opens(url);
        });
  }
  console_->release();
}

void ShellHost::on_main_thread(std::function<void()> work) {
  if (parts_->windows)
    parts_->windows->post(std::move(work));
  else
    asio::post(parts_->events, std::move(work));
}

bool ShellHost::restart_requested() const { return parts_->restart; }

void ShellHost::show_page() {
  try {
    platform::opener().open_url(parts_->bridge.browser_entry_url(shell::runtime_folder()));
  } catch (const std::exception& error) {
    log::logger("").warn("Failed to open the page in the browser: {}", error.what());
  }
}

// With the native windows these are asked on the windows' thread, where the window events
// are handled.
std::optional<bool> ShellHost::is_minimized(std::string_view label) {
  if (!parts_->windows) return std::nullopt;
  return parts_->windows->is_minimized(label);
}

std::optional<bool> ShellHost::is_maximized(std::string_view label) {
  if (!parts_->windows) return std::nullopt;
  return parts_->windows->is_maximized(label);
}

std::vector<std::string> ShellHost::window_labels() {
  if (!parts_->windows) return {std::string(kMainWindowLabel)};
  return parts_->windows->labels();
}

void ShellHost::request_close(std::string_view label) {
  if (!parts_->windows) return;
  on_main_thread([this, label = std::string(label)] { parts_->windows->request_close(label); });
}

asio::any_io_executor ShellHost::task_executor() { return parts_->commands; }

void ShellHost::set_main_window_visible(bool visible) {
  log::logger("").info("{} the main window", visible ? "Showing" : "Hiding");
  if (parts_->windows) {
    on_main_thread([this, visible] {
      if (visible)
        parts_->windows->present(kMainWindowLabel);
      else
        parts_->windows->hide(kMainWindowLabel);
    });
    return;
  }
  if (visible && parts_->mode == ShellMode::kBrowser && parts_->bridge.event_socket_count() == 0) {
    show_page();
  }
}

void ShellHost::open_page_window(std::string_view label, std::string_view address,
                                 std::string_view title, PageWindowOpened opened) {
  log::logger("").info("Opening the {} window \"{}\": {}", label, title, address);
  if (parts_->windows) {
    on_main_thread([this, label = std::string(label), address = std::string(address),
                    title = std::string(title), opened = std::move(opened)] {
      const auto made = parts_->windows->open_page_window(label, address, title);
      if (!made) {
        opened(made.error());
      } else if (*made) {
        opened(std::nullopt);
      }
    });
    return;
  }
  if (parts_->mode != ShellMode::kBrowser) return;
  try {
    platform::opener().open_url(
        parts_->bridge.browser_entry_url(shell::runtime_folder(), "/" + std::string(address)));
  } catch (const std::exception& error) {
    opened(std::string(error.what()));
    return;
  }
  opened(std::nullopt);
}

void ShellHost::post_to_main_thread(std::function<void()> work) { on_main_thread(std::move(work)); }

void ShellHost::open_requested_window(const std::string& path) {
  // The console page, as the overview opens it: the same window as a game's start opens.
  const std::string_view address = std::string_view(path).substr(0, path.find('#'));
  const std::size_t question = address.find('?');
  if (address.substr(0, question) == "/console.html") {
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : address.substr(question + 1);
    const auto name = util::text::first_value(query, "name", util::text::PlusSign::kItself);
    const auto id = util::text::first_value(query, "id", util::text::PlusSign::kItself);
    if (name && id) {
      // A crash notice's request carries the line its console opens on.
      auto page = game::session::console_page_address(*name, *id);
      if (const auto find = util::text::first_value(query, "find", util::text::PlusSign::kItself))
        page += "&find=" + util::text::url_encode(*find);
      open_page_window(game::session::kConsoleWindowLabel, page,
                       game::session::console_window_title(*name),
                       &game::session::log_console_window_opened);
      return;
    }
  }
  log::logger("shell::window").warn("window: refused a new window for {}", path);
}

void ShellHost::exit(int code) {
  Parts& p = *parts_;
  p.exit_code = code;
  if (p.address_repeat) p.address_repeat->stop();
  auto end_bridge = [&p] {
    p.bridge.stop();
    p.instances.reset();
    p.bridge_file.reset();
    p.events.stop();
  };
  if (!p.windows) {
    end_bridge();
    return;
  }
  // The instance listener belongs to the event loop's thread; the windows' loop ends here.
  asio::post(p.events, end_bridge);
  p.windows->quit();
}

}  // namespace fernwick::app
