#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/plugins/native_shell.h"

namespace fernwick::shell::context {
struct AppContext;
}

namespace fernwick::shell::windowing {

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
  /// A page of the bridge that a page asks for in a new window (window.open): its path and
  /// query, on the windows' thread. The windows make none themselves.
  std::function<void(const std::string& path)> open_page_window;
  /// Whether the main window asks for a shadow (the desktop draws it where it draws shadows):
  /// the context's wish, then the user's `system_decorations` setting.
  bool main_window_shadow = false;
  /// A script run in the main page once it has painted; its result is printed (test seam).
  std::optional<std::string> probe_script;
  /// The desktop's startup-notification identifier of this launch, for the main window; empty
  /// without one (startup_notification_id()).
  std::string startup_id;
};

/// The launcher's windows. Everything but post() and the NativeShell operations runs on the
/// windows' thread (the one that opened the display); those two may be called from any thread.
class WindowShell : public plugins::NativeShell {
 public:
  ~WindowShell() override = default;

  /// The shell operations the pages may call, declared to the views of windows created after.
  virtual void offer_operations(const std::vector<std::string>& operations) = 0;

  /// Creates the main window of the context, undecorated and not yet shown, with its view, and
  /// starts loading its page (the first load opens the view's session): the page's calls wait
  /// until the bridge's loop runs.
  virtual void create_main_window() = 0;
  /// Shows the main window.
  virtual void show_main_window() = 0;

  /// Runs the windows' event loop until quit().
  virtual void run() = 0;
  virtual void quit() = 0;
  /// Runs `work` on the windows' thread.
  virtual void post(std::function<void()> work) = 0;

  virtual std::optional<std::vector<MonitorArea>> monitors() const = 0;
  virtual void set_inner_size(std::string_view label, std::uint32_t width,
                              std::uint32_t height) = 0;
  virtual void move_to(std::string_view label, std::int32_t x, std::int32_t y) = 0;
  virtual void center(std::string_view label) = 0;
  virtual void maximize(std::string_view label) = 0;
  /// Shows, unminimises and focuses a window.
  virtual void present(std::string_view label) = 0;
  virtual void hide(std::string_view label) = 0;
  virtual bool exists(std::string_view label) const = 0;
  virtual std::optional<bool> is_minimized(std::string_view label) const = 0;
  virtual std::optional<bool> is_maximized(std::string_view label) const = 0;
  virtual std::vector<std::string> labels() const = 0;
  /// The same request as the system's close button.
  virtual void request_close(std::string_view label) = 0;
  /// A second, undecorated window (1080 × 608, centred) on the page at `address`: true when it
  /// was made, false when one of that label was open and is brought forward, the failure's text
  /// when it could not be made.
  virtual std::expected<bool, std::string> open_page_window(std::string_view label,
                                                            std::string_view address,
                                                            std::string_view title) = 0;
};

}  // namespace fernwick::shell::windowing
