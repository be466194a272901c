#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/context/access_list.h"
#include "shell/context/fs_scope.h"
#include "shell/context/window_icon.h"

namespace fernwick::shell {
class PageFileMap;
}

namespace fernwick::shell::context {

/// Who the application is; fixed when the program is built.
struct AppIdentity {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
};

/// What the shell reports as the application's package.
struct PackageInfo {
  std::string name;
  struct Version {
    unsigned major = 0, minor = 0, patch = 0;
    bool operator==(const Version&) const = default;
  } version;
  std::string authors;
  std::string description;
};

/// One window the shell creates at start.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string page;  ///< the page file it opens, relative to the page's root
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  bool decorations = true;
  bool shadow = false;
  bool resizable = true;
  bool zoom_hotkeys_enabled = true;
};

/// The settings each plugin reads when it starts.
struct PluginConfig {
  std::vector<std::string> deep_link_schemes;
  std::vector<std::string> updater_endpoints;
  std::string updater_install_mode;
};

/// The fixed description of the application that the shell receives once at start. Read-only
/// once built; it lives as long as the shell.
struct AppContext {
  AppIdentity identity;
  PackageInfo package;
  std::vector<WindowConfig> windows;  ///< exactly one: the main window
  PluginConfig plugins;
  WindowIcon window_icon;  ///< the default icon of every window
  PageAccessList access;
  FsScope fs_scope;
  const PageFileMap* pages = nullptr;

  const WindowConfig& main_window() const { return windows.front(); }
};

/// Builds the launcher's context around the embedded page files. Reads nothing from disk or
/// from the settings; throws only when a fixed value does not parse.
AppContext build_app_context(const PageFileMap& pages);

/// The semantic version in `text` ("2.0.7"); throws fernwick::Error when it is not one.
PackageInfo::Version parse_version(std::string_view text);

/// Builds the context on a thread of its own with an 8 MiB stack and waits for it. A thread
/// that cannot be started ends the process with "unable to create thread with 8MiB stack"; a
/// construction that fails writes a line to the standard error and ends the process with exit
/// code 101.
AppContext create_context(
    const PageFileMap& pages,
    const std::function<AppContext(const PageFileMap&)>& build = &build_app_context);

/// The stack of the context thread.
inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

}  // namespace fernwick::shell::context
