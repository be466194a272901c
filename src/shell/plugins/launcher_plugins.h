#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugins/plugin_host.h"

namespace fernwick::shell::context {
struct AppContext;
}

namespace fernwick::shell::plugins {

class NativeShell;

/// Opens a web address in the system's browser (throws when it cannot even start) and tells
/// `answered` once how the hand-over went: nothing when the browser took it, else why not.
using OpenUrl = std::function<void(const std::string& url,
                                   std::function<void(const std::optional<std::string>&)> answered)>;

/// What the launcher's shell operations reach.
struct PluginServices {
  NativeShell* native = nullptr;
  const context::AppContext* context = nullptr;
  /// The links this run was started with (the deep-link plugin's `get_current`).
  std::function<std::vector<std::string>()> start_links;
  /// Ends the launcher in order and starts it again with the same arguments.
  std::function<void()> restart;
  OpenUrl open_url;
};

/// The operations of the shell's plugins and core modules that the pages use, in the order the
/// plugins are registered (docs/shell.md lists them).
std::vector<Operation> launcher_operations(const PluginServices& services);

// One plugin or core module each.
std::vector<Operation> app_operations(const context::AppContext& context);
std::vector<Operation> event_operations();
std::vector<Operation> window_operations(NativeShell& native);
std::vector<Operation> clipboard_operations(NativeShell& native);
std::vector<Operation> dialog_operations(NativeShell& native);
std::vector<Operation> deep_link_operations(std::function<std::vector<std::string>()> links);
std::vector<Operation> process_operations(std::function<void()> restart);
/// "shell|open" answers once the browser has the address, or with why it could not open it.
std::vector<Operation> opener_operations(OpenUrl open_url);

/// Whether the system's browser may be asked to open `url`: web addresses only (http, https).
bool is_web_address(std::string_view url);

}  // namespace fernwick::shell::plugins
