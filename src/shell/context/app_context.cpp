#include "shell/context/app_context.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "core/error.h"
#include "core/set_once.h"
#include "platform/stack_thread.h"

namespace fernwick::shell::context {
namespace {

constexpr std::string_view kProductName = "Fernwick";
constexpr std::string_view kVersion = "2.0.7";
constexpr std::string_view kIdentifier = "com.marrowby.fernwick";

WindowConfig main_window_config() {
  WindowConfig window;
  window.label = std::string(kProductName);
  window.title = std::string(kProductName);
  window.page = "index.html";
  window.width = window.min_width = 1100.0;
  window.height = window.min_height = 700.0;
  // The page draws its own title bar.
  window.decorations = false;
  window.shadow = true;
  window.zoom_hotkeys_enabled = false;
  return window;
}

PluginConfig plugin_config() {
  PluginConfig plugins;
  plugins.deep_link_schemes = {"fernwick"};
  plugins.updater_endpoints = {
      "https://api.fernwick.app/api/v1/updater/public/new-updater/check/"
      "{{target}}/{{arch}}/{{current_version}}"};
  plugins.updater_install_mode = "passive";
  return plugins;
}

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
  const std::size_t second =
      first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) {
    throw Error(fmt::format("Failed to parse the version {}", text));
  }
  return {version_part(text.substr(0, first), text),
          version_part(text.substr(first + 1, second - first - 1), text),
          version_part(text.substr(second + 1), text)};
}

AppContext build_app_context(const PageFileMap& pages) {
  AppContext context;
  context.identity = {std::string(kProductName), std::string(kProductName),
                      std::string(kVersion), std::string(kIdentifier)};
  context.windows.push_back(main_window_config());
  context.plugins = plugin_config();
  context.package = {std::string(kProductName), parse_version(kVersion), "you",
                     std::string(kProductName)};
  context.access = PageAccessList::launcher();
  context.fs_scope = FsScope::launcher();
  context.pages = &pages;
  return context;
}

AppContext create_context(const PageFileMap& pages,
                          const std::function<AppContext(const PageFileMap&)>& build) {
  std::optional<AppContext> context;
  bool failed = false;
  const bool started =
      platform::run_on_stack_thread(kContextStackBytes, "create-context", [&] {
        try {
          context.emplace(build(pages));
        } catch (const std::exception& error) {
          std::fprintf(stderr, "The application context failed during creation: %s\n",
                       error.what());
          failed = true;
        }
      });
  if (!started) fatal("unable to create thread with 8MiB stack");
  if (failed || !context) {
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(*context);
}

}  // namespace fernwick::shell::context
