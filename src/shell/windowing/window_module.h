#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/windowing/window_shell.h"

namespace fernwick::shell::windowing {

/// The file of the window module, beside the launcher's program: the only code that links GTK
/// and WebKit, loaded only when a display is there to show windows on.
inline constexpr const char* kWindowModuleFile = "fernwick-window.so";

/// What the module gives: one table, the same build's as the program's. Raise kWindowModuleAbi
/// with every change of this table or of the types it passes.
inline constexpr int kWindowModuleAbi = 4;
struct WindowModuleEntry {
  int abi = 0;
  /// Opens the display on the calling thread, which becomes the thread of the windows; false
  /// when there is no display to open.
  bool (*open_display)() = nullptr;
  std::unique_ptr<WindowShell> (*create)(WindowShellOptions options) = nullptr;
};

/// The loaded window module; it stays loaded for the rest of the process.
class WindowModule {
 public:
  /// Loads the module at `file`: the loader's text of what failed when it is missing, is no
  /// shared object, needs a library or a symbol that is not there, or has another build's table.
  static std::expected<WindowModule, std::string> load(const std::filesystem::path& file);

  bool open_display() const { return entry_->open_display(); }
  std::unique_ptr<WindowShell> create(WindowShellOptions options) const {
    return entry_->create(std::move(options));
  }

 private:
  explicit WindowModule(const WindowModuleEntry* entry) : entry_(entry) {}
  const WindowModuleEntry* entry_;
};

/// Where the module of the running program is: beside the program's own file.
std::filesystem::path window_module_path();

/// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY) to show windows on.
bool display_named();

/// With a display named, sets for this process alone what GTK and WebKit read as the module
/// opens the display and makes its views (platform::set_for_this_process), and takes the
/// desktop's startup-notification identifier out of the environment, where GTK would take it
/// out itself while the launcher's threads run. Call it before the process starts its first
/// thread.
void set_window_environment();

/// The startup-notification identifier (DESKTOP_STARTUP_ID) the launch came with, as
/// set_window_environment took it; empty without one.
const std::string& startup_notification_id();

}  // namespace fernwick::shell::windowing

/// The module's one entry point.
extern "C" const fernwick::shell::windowing::WindowModuleEntry* fernwick_window_module();
