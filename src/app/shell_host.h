#pragma once

#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "app/window_events.h"
#include "shell/windowing/window_module.h"

namespace fernwick {
class Runtime;
}

namespace fernwick::shell::context {
struct AppContext;
}

namespace fernwick::platform {
class ConsoleSink;
}

namespace fernwick::app {

/// How the page is shown.
enum class ShellMode {
  kHeadless,  ///< no display: the bridge alone; its address goes to standard output
  kBrowser,   ///< a display the native windows cannot open: the page opens in the browser
  kWindow,    ///< the native windows: GTK windows holding WebKit views of the page
};

/// How this process shows the page, with the loaded window module in kWindow.
struct ShellChoice {
  ShellMode mode = ShellMode::kHeadless;
  std::optional<shell::windowing::WindowModule> windows;
};

/// The window module being loaded, or nothing headless.
using WindowModuleLoad = std::future<std::expected<shell::windowing::WindowModule, std::string>>;

/// With DISPLAY or WAYLAND_DISPLAY set, starts loading the window module beside the program on
/// a thread of its own, so that loading GTK and WebKit overlaps the rest of the start; headless
/// (neither set) the module and the libraries it needs are never loaded.
WindowModuleLoad start_loading_window_module();

/// The display mode of this process: with a display set, the native windows when the window
/// module loaded and the display opens (which makes this thread the windows' thread), else the
/// browser; headless without one.
ShellChoice choose_shell(WindowModuleLoad module);

/// The shell: the event loop of the main thread with the single-instance listener, the page
/// bridge, whose connections run on the process's runtime, and the dispatcher, whose tasks run
/// there too. Headless, SIGTERM and SIGINT stand for the destruction of the main window.
class ShellHost final : public ShellWindows {
 public:
  /// `events` is the main thread's event loop; `signals` (SIGTERM, SIGINT on it) is made as early
  /// as the process starts so that a signal that comes during start-up is not lost.
  /// `console`, the log's standard-output sink, holds its records back until the bridge's
  /// address line is on the standard output (headless) or would have been (browser, window);
  /// headless on a terminal, the address line is written again once later records went quiet.
  /// `context` is the application context, which outlives the shell. Command tasks run on
  /// the process's runtime, the bridge's connections on its lanes.
  ShellHost(boost::asio::io_context& events, boost::asio::signal_set& signals, Runtime& runtime,
            ShellChoice shell,
            const shell::context::AppContext& context, std::vector<std::string> launch_args,
            std::shared_ptr<platform::ConsoleSink> console = nullptr);
  ~ShellHost() override;

  /// Starts the bridge, runs the setup routine, lets the bridge serve and then runs the event
  /// loop on this thread until the shell exits; answers the exit code. With the native windows
  /// the event loop runs on a thread of its own and this thread runs the windows.
  int run();

  /// Whether the page asked for a restart: the process starts again once everything has ended.
  bool restart_requested() const;

  std::optional<bool> is_minimized(std::string_view label) override;
  std::optional<bool> is_maximized(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  void request_close(std::string_view label) override;
  boost::asio::any_io_executor task_executor() override;
  void exit(int code) override;
  /// The page has no window of its own to hide: hiding is noted, and showing opens the page in
  /// the browser again when no page is connected.
  void set_main_window_visible(bool visible) override;
  /// In a browser the page opens in a new tab of the same session; headless there is nothing to
  /// open, and the request is only noted.
  void open_page_window(std::string_view label, std::string_view address, std::string_view title,
                        PageWindowOpened opened) override;
  void post_to_main_thread(std::function<void()> work) override;

 private:
  /// Opens the page in the system browser through a single-use sign-in address.
  void show_page();
  /// The native windows' part of run().
  int run_windows();
  /// A page's own window.open of a page of the bridge (`path` with its query): the console page
  /// opens the console window; nothing else opens a window.
  void open_requested_window(const std::string& path);
  /// Posts to the windows' thread with the native windows, else to the bridge's loop.
  void on_main_thread(std::function<void()> work);

  /// The address line is on the standard output (headless; empty otherwise): the records held
  /// back follow it.
  void address_announced(const std::string& open_line);

  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::shared_ptr<platform::ConsoleSink> console_;
};

}  // namespace fernwick::app
