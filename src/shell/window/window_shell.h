#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/native_shell.h"

namespace fernwick::shell::context {
struct AppContext;
}

namespace fernwick::shell::window {

/// Opens the display for the native windows on the calling thread, which becomes the thread of
/// the windows; false when there is no display to open.
bool open_display();

/// One event of a native window, in physical pixels.
struct NativeWindowEvent {
  enum class Kind { kResized, kMoved, kCloseRequested, kDestroyed };
  Kind kind = Kind::kResized;
  std::uint32_t width = 0;  ///< kResized: the inner size
  std::uint32_t height = 0;
  std::int32_t x = 0;  ///< kMoved: the outer position
  std::int32_t y = 0;
};

/// A monitor's rectangle in physical pixels.
struct MonitorArea {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};

struct WindowShellOptions {
  const context::AppContext* context = nullptr;
  std::string page_origin;  ///< "http://127.0.0.1:PORT", the bridge the pages come from
  /// The path of the bridge that opens a session for the views and lands on the given page
  /// (BridgeServer::view_entry_path); asked once, for the main window's first load.
  std::function<std::string(std::string_view landing)> session_entry;
  /// Every window event, on the windows' thread.
  std::function<void(std::string_view label, const NativeWindowEvent&)> on_event;
  /// Once, when the main window's page has painted its first screen.
  std::function<void()> on_main_page_painted;
  /// Asked when the window manager closes a window (not the launcher or its page): true keeps
  /// it open, as while the page asks the user first.
  std::function<bool(std::string_view label)> hold_close;
  /// Web links the user follows, for the system's browser.
  std::function<void(const std::string& url)> open_in_browser;
  /// A script run in the main page once it has painted; its result is printed (test seam).
  std::optional<std::string> probe_script;
};

/// The launcher's windows: GTK windows holding WebKit views of the bridge's pages. Everything
/// but post() and the NativeShell operations runs on the windows' thread (the one that opened
/// the display); those two may be called from any thread.
class WindowShell final : public plugins::NativeShell {
 public:
  explicit WindowShell(WindowShellOptions options);
  ~WindowShell() override;

  /// The shell operations the pages may call, declared to the views of windows created after.
  void offer_operations(const std::vector<std::string>& operations);
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  /// Creates the main window of the context, undecorated and not yet shown, with its view.
  void create_main_window();
  /// Shows the main window and loads its page once the view's session is in place.
  void show_main_window();

  /// Runs the windows' event loop until quit().
  void run();
  void quit();
  /// Runs `work` on the windows' thread.
  void post(std::function<void()> work);

  std::optional<std::vector<MonitorArea>> monitors() const;
  void set_inner_size(std::string_view label, std::uint32_t width, std::uint32_t height);
  void move_to(std::string_view label, std::int32_t x, std::int32_t y);
  void center(std::string_view label);
  void maximize(std::string_view label);
  /// Shows, unminimises and focuses a window.
  void present(std::string_view label);
  void hide(std::string_view label);
  bool exists(std::string_view label) const;
  std::optional<bool> is_minimized(std::string_view label) const;
  std::optional<bool> is_maximized(std::string_view label) const;
  std::vector<std::string> labels() const;
  /// The same request as the system's close button.
  void request_close(std::string_view label);
  /// A second, undecorated window (1080 × 608, centred) on the page at `address`: true when it
  /// was made, false when one of that label was open and is brought forward, the failure's text
  /// when it could not be made.
  std::expected<bool, std::string> open_page_window(std::string_view label,
                                                    std::string_view address,
                                                    std::string_view title);

  void window_operation(std::string label, plugins::WindowOperation operation, Done done) override;
  void read_clipboard(Done done) override;
  void write_clipboard(std::string text, Done done) override;
  void open_file_dialog(std::string label, plugins::OpenDialogOptions options, Done done) override;

  struct Native;

 private:
  std::unique_ptr<Native> native_;
};

/// The context-menu blocking script injected at document start in every page of the windows.
extern const std::string_view kContextMenuScript;

}  // namespace fernwick::shell::window
