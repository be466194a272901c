#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/app_configuration.h"

namespace fernwick::app {

/// The label of the main window.
inline constexpr std::string_view kMainWindowLabel = kAppConfiguration.main_window.label;

/// How long the shutdown waits for the shutdown task.
inline constexpr auto kShutdownTaskLimit = std::chrono::seconds(2);
/// How long the shutdown waits for the running games to end: their grace period after SIGTERM
/// (then SIGKILL) and the read of their last output.
inline constexpr auto kGamesEndLimit = std::chrono::seconds(12);

/// One event of a window.
struct WindowEvent {
  enum class Kind { kResized, kMoved, kCloseRequested, kDestroyed, kOther };
  Kind kind = Kind::kOther;
  std::uint32_t width = 0;  ///< kResized: the new inner size
  std::uint32_t height = 0;
  std::int32_t x = 0;  ///< kMoved: the new outer position
  std::int32_t y = 0;
};

/// What the window-event handler asks of the shell.
class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  /// Nothing when the shell cannot tell.
  virtual std::optional<bool> is_minimized(std::string_view label) = 0;
  virtual std::optional<bool> is_maximized(std::string_view label) = 0;
  /// The windows the shell still lists.
  virtual std::vector<std::string> window_labels() = 0;
  /// Asks a window to close; failures are ignored.
  virtual void request_close(std::string_view label) = 0;
  /// The runtime the command tasks run on, where the shutdown task runs too.
  virtual boost::asio::any_io_executor task_executor() = 0;
  /// Ends the shell's event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  /// Told once a new page window (or browser tab) was made, with nothing, or could not be, with
  /// the failure's text; never when an open one was brought forward or nothing can show one.
  using PageWindowOpened = std::function<void(const std::optional<std::string>& failure)>;
  /// Opens a window labelled `label` on the page at `address` (relative to the page's root), or
  /// brings the one already open to the front.
  virtual void open_page_window(std::string_view label, std::string_view address,
                                std::string_view title, PageWindowOpened opened) = 0;
  /// Shows (true) or hides (false) the main window.
  virtual void set_main_window_visible(bool visible) = 0;
  /// Runs `work` on the shell's main thread, where window events are handled.
  virtual void post_to_main_thread(std::function<void()> work) = 0;
};

/// What the shutdown task does before the settings are written: the co-op side's release of
/// the user's lobby (it logs its own failure). Waited for at most kShutdownTaskLimit.
using ReleaseOnExit = std::function<boost::asio::awaitable<void>()>;

/// Installs the shutdown task's work; set once at start-up by the module that owns it.
void set_release_on_exit(ReleaseOnExit release);

/// Ends the running games before the launcher exits (SIGTERM, SIGKILL after the grace period),
/// so their own shutdown (saving the worlds) runs; answers once they have ended. Set once at
/// start-up by the launch's wiring; waited for at most kGamesEndLimit.
void set_end_games_on_exit(ReleaseOnExit end_games);

/// What a close request of the main window does before the window goes (the clearing of the
/// Discord presence, which may wait up to 700 ms); set once at start-up by the module that owns
/// it. It runs on the windows' thread and the close goes on whatever it does.
void set_on_main_window_close(std::function<void()> hook);

/// The handler of every window event. Keeps the main window's geometry in the settings held in
/// memory and, when the main window is destroyed, shuts the launcher down in order: close the
/// other windows, let the shutdown task run for at most two seconds, end the running games (at
/// most kGamesEndLimit), write the settings file,
/// exit with code 0. Logs "Window closed: {label}" for every destroyed window. Never fails.
void on_window_event(ShellWindows& shell, std::string_view label, const WindowEvent& event);

}  // namespace fernwick::app
