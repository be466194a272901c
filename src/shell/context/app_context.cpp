/*
 * Assembles the application's fixed description from compile-time configuration, the access list,
 * the file scope, the default icon and the page files. The work happens in build_app_context(),
 * which create_context() runs by default on a separate thread with a larger stack, taking the
 * result back once that thread is done. A failure there ends the process, so the caller either
 * receives a complete context or never continues.
 */
#include "shell/context/app_context.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "core/app_configuration.h"
#include "core/error.h"
#include "core/set_once.h"
#include "platform/stack_thread.h"

namespace fernwick::shell::context {
namespace {

const AppConfiguration& kConfig = kAppConfiguration;

WindowConfig main_window_config() {
  const MainWindowSettings& settings = kConfig.main_window;
  WindowConfig window;
  window.label = std::string(settings.label);
  window.title = std::string(settings.title);
  window.page = std::string(settings.page);
  window.width = settings.width;
  window.height = settings.height;
  window.min_width = settings.min_width;
  window.min_height = settings.min_height;
  window.decorations = settings.decorations;
  window.shadow = settings.shadow;
  window.resizable = settings.resizable;
  window.zoom_hotkeys_enabled = settings.zoom_hotkeys_enabled;
  return window;
}

PluginConfig plugin_config() {
  PluginConfig plugins;
  plugins.deep_link_schemes = {std::string(kConfig.plugins.deep_link_scheme)};
  plugins.updater_endpoints = {std::string(kConfig.plugins.updater_endpoint)};
  plugins.updater_install_mode = std::string(kConfig.plugins.updater_install_mode);
  return plugins;
}

// Accepts digits only, and all of them: an empty part, a sign, a trailing "-beta" or a number too
// large for unsigned throws. The error quotes the whole version, not just the part.
unsigned version_part(std::string_view text, std::string_view whole) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw Error(fmt::format("Failed to parse the version {}", whole));
  }
  return value;
}

}  // namespace

PackageInfo::Version parse_version(std::string_view text) {
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) {
    throw Error(fmt::format("Failed to parse the version {}", text));
  }
  return {version_part(text.substr(0, first), text),
          version_part(text.substr(first + 1, second - first - 1), text),
          version_part(text.substr(second + 1), text)};
}

AppContext build_app_context(const PageFileMap& pages) {
  const IdentitySettings& identity = kConfig.identity;
  AppContext context;
  context.identity = {std::string(identity.product_name), std::string(identity.main_binary_name),
                      std::string(identity.version), std::string(identity.identifier)};
  context.windows.push_back(main_window_config());
  context.plugins = plugin_config();
  context.package = {std::string(identity.product_name), parse_version(identity.version),
                     std::string(kConfig.package.authors),
                     std::string(kConfig.package.description)};
  context.window_icon = default_window_icon();
  context.access = PageAccessList::launcher();
  context.fs_scope = FsScope::launcher();
  // Only the address is kept, so the page map must outlive the context.
  context.pages = &pages;
  return context;
}

AppContext create_context(const PageFileMap& pages,
                          const std::function<AppContext(const PageFileMap&)>& build) {
  // Starts empty so that the other thread can construct the value in place; reading it and the
  // flag below relies on that thread having finished.
  std::optional<AppContext> context;
  bool failed = false;
  const bool started = platform::run_on_stack_thread(kContextStackBytes, "create-context", [&] {
    try {
      context.emplace(build(pages));
    } catch (const std::exception& error) {
      // Reported inside the thread, because an exception leaving a thread's function would
      // terminate the process without this message or the exit code below.
      std::fprintf(stderr, "The application context failed during creation: %s\n", error.what());
      failed = true;
    }
  });
  if (!started) fatal("unable to create thread with 8MiB stack");
  if (failed || !context) {
    std::fflush(stderr);
    // Skips destructors and exit handlers, and need not flush streams, hence the explicit flush
    // before it.
    std::_Exit(101);
  }
  return std::move(*context);
}

}  // namespace fernwick::shell::context
